#include "keywords/Unit3.h"

#include "app/Forms.h"
#include "app/Unit1.h"
#include "core/KeywordCross.h"
#include "platform/Artwork.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/ModalWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace {

const int ClientWidth = 310; // 318 x 263 outside, with the frame's borders taken off
const int ClientHeight = 236;

QLabel* makeLabel(QWidget* parent, const QString& text, QRect place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// Word wrap on and no scroll bars, as the design's memos have; Tab moves on to the next
// memo rather than putting a tab into a keyword.
QPlainTextEdit* makeMemo(QWidget* parent, const QString& text, QRect place)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setTabChangesFocus(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(text);
    memo->setGeometry(place);
    return memo;
}

QToolButton* makeButton(QWidget* parent, const QString& caption, platform::Glyph glyph, QRect place)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(platform::glyphIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true); // flat
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

// A memo's lines in UTF-8, counted and read as the memo shows them: a line wider than
// the memo is still one line.
core::MemoLines memoLines(const QPlainTextEdit* memo)
{
    return core::MemoLines(platform::toUtf8(memo->toPlainText()));
}

} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    Form3 = this;
    setWindowTitle(QStringLiteral("创建关键词列表文件"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(platform::programIcon());
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(ClientWidth, ClientHeight);

    Label1 = makeLabel(this, QStringLiteral("产品分类词语"), QRect(40, 8, 72, 12));
    Memo1 = makeMemo(this, QStringLiteral("广州 服装\n广州 服饰\n广州 制衣\n广州 时装"), QRect(8, 24, 137, 65));
    Label2 = makeLabel(this, QStringLiteral("手机搜索标志"), QRect(200, 8, 72, 12));
    Memo2 = makeMemo(this, QStringLiteral("手机："), QRect(168, 24, 137, 65));
    Label3 = makeLabel(this, QStringLiteral("生成搜索关键词列表文件内容"), QRect(72, 104, 156, 12));
    Memo3 = makeMemo(this, QString(), QRect(8, 120, 297, 73));
    SpeedButton2 = makeButton(this, QStringLiteral("创建"), platform::Glyph::HandPencil, QRect(40, 204, 65, 25));
    SpeedButton3 = makeButton(this, QStringLiteral("启用"), platform::Glyph::ListArrow, QRect(124, 203, 65, 25));
    SpeedButton1 = makeButton(this, QStringLiteral("保存"), platform::Glyph::Floppy, QRect(208, 204, 65, 25));
    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, Memo3);

    SaveDialog1.kind = platform::DialogKind::SaveFile;
    SaveDialog1.caption = QStringLiteral("生成搜索关键词列表文件");
    SaveDialog1.defaultSuffix = QStringLiteral("txt");
    SaveDialog1.filters = {platform::fileFilter(QStringLiteral("Text files(*.txt)"), QStringLiteral("*.txt")),
                           platform::fileFilter(QStringLiteral("All files(*.*)"), QStringLiteral("*.*"))};
    SaveDialog1.overwritePrompt = true;

    using platform::guard;
    connect(SpeedButton2, &QToolButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this] { SpeedButton3Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guard([this] { SpeedButton1Click(); }));
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

int TForm3::ShowModal() { return platform::execAsDesigned(this, QSize(ClientWidth, ClientHeight)); }

void TForm3::keyPressEvent(QKeyEvent* event)
{
    // Only the close box or the system menu closes the builder; a dialog's Esc would too.
    if (event->matches(QKeySequence::Cancel)) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::SpeedButton2Click()
{
    Memo3->clear();
    const std::vector<std::string> lines = core::crossKeywords(memoLines(Memo1), memoLines(Memo2));
    if (lines.empty())
        return;
    // Each line ends with a break, the last included, as the memo's Add gives.
    Memo3->setPlainText(platform::fromUtf8(core::joinLines(lines, "\n")));
}

void TForm3::SpeedButton1Click()
{
    SaveDialog1.directory = platform::programFolder();
    SaveDialog1.fileName = QStringLiteral("搜索关键词列表文件.txt");
    Form3->repaint();
    QString name = platform::getSaveFileName(this, SaveDialog1);
    if (name.isEmpty())
        return;
    // The dialog adds the default extension to a name typed without one.
    if (QFileInfo(name).fileName().indexOf(QLatin1Char('.')) < 0)
        name += QLatin1Char('.') + SaveDialog1.defaultSuffix;
    QString text = Memo3->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    core::saveKeywordListFile(platform::toPath(name), platform::toUtf8(name), platform::toCp936(text));
}

void TForm3::SpeedButton3Click()
{
    const core::MemoLines lines = memoLines(Memo3);
    const int count = lines.count();
    if (count == 0)
        return;
    QPlainTextEdit* keywords = Form1->Memo2;
    QString added;
    // After the last line: a list that does not end with a break gets one first.
    const QString current = keywords->toPlainText();
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n')))
        added += QLatin1Char('\n');
    for (int i = 0; i < count; ++i)
        added += platform::fromUtf8(lines[i]) + QLatin1Char('\n');
    // One batch, drawn once.
    keywords->setUpdatesEnabled(false);
    QTextCursor cursor(keywords->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(added);
    keywords->setUpdatesEnabled(true);
}

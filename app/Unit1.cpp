// The main window: its layout, the tray icon, start-up and shut-down with the two stored
// files. The search run's handlers live in Unit1Search.cpp, the file commands in
// Unit1Files.cpp, the About window and links in Unit1Links.cpp.
#include "app/Unit1.h"

#include "app/ContactSettings.h"
#include "app/Forms.h"
#include "core/Errors.h"
#include "core/IntConv.h"
#include "core/KeywordCross.h"
#include "core/StoredFiles.h"
#include "platform/Artwork.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/ProgramFolder.h"
#include "platform/ReportList.h"
#include "platform/ResultListModel.h"
#include "platform/SpinEdit.h"
#include "platform/StatusBar.h"
#include "platform/Text.h"
#include "platform/TrayIcon.h"
#include "platform/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTableView>

using platform::fromCp936;
using platform::toCp936;

namespace {

// The keyword list at first start: single ASCII blanks, ASCII colons.
const char* const BuiltInKeywords =
    "深圳 机械 手机:\n深圳 进出口 手机:\n深圳 招聘 手机:\n深圳 公司 手机:\n深圳 印刷 手机:\n"
    "深圳 旅行社 手机:\n深圳 制衣 手机:\n广州 公司 手机:\n广州 机械 手机:\n广州 进出口 手机:\n"
    "广州 招聘 手机:\n";

// A stored file's path; the program folder is worked out anew at every use.
std::string storedFilePath(const char* name)
{
    return platform::toPath(platform::programFolder() + QString::fromUtf8(name));
}

const int ClientWidth = 590;  // 598 x 440 outside, with the frame's borders taken off
const int ClientHeight = 413;

QFrame* makePanel(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    // Raised inner and lowered outer bevel.
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame->setLineWidth(1);
    return frame;
}

} // namespace

QString TForm1::windowCaption()
{
    return QStringLiteral("『觅豹手机号搜索』 V2.2  —主页: ") + contact::HomePage + QStringLiteral(" 电话: ") +
           contact::Telephone;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    Form1 = this;
    buildLayout();
    buildTray();
    connectHandlers();
    // Any edit of the keyword list, by the user or by the builder, makes its lines anew.
    connect(Memo2->document(), &QTextDocument::contentsChanged, this, [this] { keywordLines_.reset(); });
    // An error leaving the create handler is shown; start-up goes on.
    platform::guard([this] { FormCreate(); })();
}

TForm1::~TForm1()
{
    if (platform::mainWindow() == this)
        platform::setMainWindow(nullptr);
    FormDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

QToolButton* TForm1::makeToolButton(int index, const QString& caption, const QString& hint, int glyph)
{
    auto* button = new QToolButton(CoolBar1);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true); // flat: the border shows only under the pointer
    // A speed button is pressed with the mouse only: no Tab stop, no focus frame.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(platform::glyphIcon(static_cast<platform::Glyph>(glyph)));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(2 + 56 * index, 2, 55, 23);
    return button;
}

void TForm1::buildLayout()
{
    setWindowTitle(windowCaption());
    setWindowIcon(platform::programIcon());
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(ClientWidth, ClientHeight);

    CoolBar1 = new QWidget(this);
    SpeedButton2 = makeToolButton(0, QStringLiteral("搜索"), QStringLiteral("开始手机搜索"), int(platform::Glyph::Play));
    SpeedButton3 = makeToolButton(1, QStringLiteral("终止"), QStringLiteral("终止手机搜索"), int(platform::Glyph::Stop));
    SpeedButton5 = makeToolButton(2, QStringLiteral("保存"), QStringLiteral("保存搜索结果"), int(platform::Glyph::Floppy));
    SpeedButton8 = makeToolButton(3, QStringLiteral("进程"), QStringLiteral("保存搜索进程"), int(platform::Glyph::Watch));
    SpeedButton6 = makeToolButton(4, QStringLiteral("创建"), QStringLiteral("创建搜索文件"), int(platform::Glyph::HandPencil));
    SpeedButton1 = makeToolButton(5, QStringLiteral("合并"), QStringLiteral("合并手机列表"), int(platform::Glyph::HandSheet));
    SpeedButton4 = makeToolButton(6, QStringLiteral("主页"), QStringLiteral("访问软件网站"), int(platform::Glyph::Network));
    SpeedButton9 = makeToolButton(7, QStringLiteral("关于"), QStringLiteral("关于本软件"), int(platform::Glyph::Computer));
    SpeedButton10 = makeToolButton(8, QStringLiteral("退出"), QStringLiteral("退出软件系统"), int(platform::Glyph::RunningOut));

    Panel2 = new QWidget(this);
    Label2 = new QLabel(QStringLiteral("搜索速度[秒]："), Panel2);
    Label2->move(2, 8);
    Label2->adjustSize();
    SpinEdit1 = new platform::SpinEdit(Panel2);
    SpinEdit1->setRange(1, 1000);
    SpinEdit1->setValue(8);
    SpinEdit1->setSingleStep(1);
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    SpinEdit1->setGeometry(88, 3, 41, 21);
    CheckBox1 = new QCheckBox(QStringLiteral("去重"), Panel2);
    CheckBox1->setLayoutDirection(Qt::RightToLeft); // caption left of the box
    CheckBox1->setChecked(false);
    CheckBox1->setGeometry(136, 5, 41, 17);
    Label1 = new QLabel(QStringLiteral("搜索引擎："), Panel2);
    Label1->move(188, 8);
    Label1->adjustSize();
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // The text selects an engine byte for byte: completion must not change its case.
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    for (const std::string& item : core::EngineBoxItems())
        ComboBox1->addItem(fromCp936(item));
    ComboBox1->setEditText(fromCp936(core::DefaultEngineSelector()));

    Panel1 = makePanel(this);
    ListModel = new platform::ResultListModel(QStringLiteral("手机号码列表"), this);
    // A report view of one column. Its rows all have one height, so adding rows and showing
    // the last one costs the same however many rows are listed.
    ListView1 = new platform::ReportList(Panel1);
    ListView1->setModel(ListModel);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setCornerButtonEnabled(false);
    ListView1->setSortingEnabled(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A report view: Tab goes on to the next control, the arrows move among the rows. A
    // table keeps Tab for itself and wraps from the last row to the first, so the keyboard
    // could never leave a list that holds rows.
    ListView1->setTabKeyNavigation(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setSectionsClickable(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->horizontalHeader()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 229);

    Panel3 = makePanel(this);
    Memo2 = new QPlainTextEdit(Panel3);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every line is a search phrase: a tab typed into one would be searched for.
    Memo2->setTabChangesFocus(true);
    Memo2->setPlainText(QString::fromUtf8(BuiltInKeywords));

    Panel10 = makePanel(this);
    Panel11 = makePanel(Panel10);
    WebBrowser1 = new platform::WebBrowser(Panel11);

    StatusBar1 = new platform::StatusBar({39, 50, 39, 50, 39, 50, 0}, this);
    StatusBar1->setPanelText(0, QStringLiteral("总数："));
    StatusBar1->setPanelText(2, QStringLiteral("进程："));
    StatusBar1->setPanelText(4, QStringLiteral("手机："));
    StatusBar1->setPanelText(6, QStringLiteral("QQ:") + contact::SupportQQ + QStringLiteral(" MSN:") + contact::Messenger);

    Button1 = new QPushButton(this);
    Button1->hide();
    BitBtn1 = new QPushButton(this);
    BitBtn1->hide();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->hide();

    // The speed is the least time a page is given: a coarse timer may tick up to 5 % early,
    // and from 20 s on up to a second early; a precise one never ticks before its interval.
    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(8000);
    Timer2 = new QTimer(this);
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(60000);

    layoutChildren();
}

void TForm1::buildTray()
{
    PopupMenu1 = new QMenu(this);
    N17 = PopupMenu1->addAction(QStringLiteral("显示主程序(&S)"));
    N17->setEnabled(false);
    N18 = PopupMenu1->addAction(QStringLiteral("最小化显示(&M)"));
    N19 = PopupMenu1->addAction(QStringLiteral("与我们联系(&L)"));
    N20 = PopupMenu1->addAction(QStringLiteral("访问岑渺主页(&V)"));
    N21 = PopupMenu1->addAction(QStringLiteral("关于本软件(&A)"));
    N22 = PopupMenu1->addSeparator();
    N23 = PopupMenu1->addAction(QStringLiteral("退 出(&Exit)"));

    antTaskbarIcon1 = new platform::TrayIcon(this);
    antTaskbarIcon1->setIcon(platform::programIcon());
    antTaskbarIcon1->setHint(QStringLiteral("『觅豹手机号搜索』 V2.2"));
    antTaskbarIcon1->setPopupMenu(PopupMenu1);
    antTaskbarIcon1->show();
}

void TForm1::connectHandlers()
{
    using platform::guard;
    connect(SpeedButton2, &QToolButton::clicked, this, guard([this] { N2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this] { N3Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guard([this] { N5Click(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, guard([this] { SpeedButton8Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guard([this] { N20Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guard([this] { SpeedButton4Click(); }));
    connect(SpeedButton9, &QToolButton::clicked, this, guard([this] { N15Click(); }));
    connect(SpeedButton10, &QToolButton::clicked, this, guard([this] { SpeedButton10Click(); }));
    // The hidden step buttons are pressed in code; their handlers' errors travel to the
    // caller, which decides whether they are shown or swallowed.
    for (auto [button, step] : {std::pair{Button1, &TForm1::Button1Click}, std::pair{BitBtn1, &TForm1::BitBtn1Click}}) {
        connect(button, &QPushButton::clicked, this, [this, step = step] {
            try {
                (this->*step)();
            } catch (...) {
                pressError_ = std::current_exception();
            }
        });
    }
    connect(Timer1, &QTimer::timeout, this, guard([this] { Timer1Timer(); }));
    connect(Timer2, &QTimer::timeout, this, guard([this] { Timer2Timer(); }));
    connect(WebBrowser1, &platform::WebBrowser::DocumentComplete, this, [this] { WebBrowser1DocumentComplete(); });
    connect(antTaskbarIcon1, &platform::TrayIcon::Click, this, guard([this] { N17Click(); }));
    // A window hidden in a notification area that went away could never be brought back:
    // it comes back as "显示主程序(&S)" brings it.
    connect(antTaskbarIcon1, &platform::TrayIcon::AvailableChanged, this, [this](bool available) {
        if (!available && N17->isEnabled())
            guard([this] { N17Click(); })();
    });
    connect(N17, &QAction::triggered, this, guard([this] { N17Click(); }));
    connect(N18, &QAction::triggered, this, guard([this] { N18Click(); }));
    connect(N19, &QAction::triggered, this, guard([this] { N14Click(); }));
    connect(N20, &QAction::triggered, this, guard([this] { SpeedButton4Click(); }));
    connect(N21, &QAction::triggered, this, guard([this] { N15Click(); }));
    connect(N23, &QAction::triggered, this, guard([this] { N23Click(); }));
}

void TForm1::layoutChildren()
{
    const int w = width();
    const int h = height();
    CoolBar1->setGeometry(0, 0, w, 30);
    Panel2->setGeometry(0, 30, w, 28);
    ComboBox1->setGeometry(248, 3, qMax(60, w - 248 - 1), 20);
    Panel1->setGeometry(0, 58, w, 139);
    ListView1->setGeometry(Panel1->contentsRect());
    const int top = 58 + 139;
    const int bottom = h - 19;
    Panel3->setGeometry(0, top, 233, qMax(0, bottom - top));
    Memo2->setGeometry(Panel3->contentsRect());
    Panel10->setGeometry(233, top, qMax(0, w - 233), qMax(0, bottom - top));
    Panel11->setGeometry(Panel10->contentsRect());
    WebBrowser1->setGeometry(Panel11->contentsRect());
    StatusBar1->setGeometry(0, bottom, w, 19);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // From its first showing on, the boxes that open while no window of the program is
    // active belong here. Before it (an error at start-up) a box stands alone in the
    // screen's centre, where the window first appears.
    platform::setMainWindow(this);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

int TForm1::Speed() const
{
    bool ok = false;
    const int value = SpinEdit1->cleanText().trimmed().toInt(&ok);
    if (!ok)
        return 1;
    return core::clampSpeed(value);
}

const core::MemoLines& TForm1::keywordLines() const
{
    if (!keywordLines_)
        keywordLines_.emplace(toCp936(Memo2->toPlainText()));
    return *keywordLines_;
}

int TForm1::keywordLineCount() const { return keywordLines().count(); }

std::string TForm1::keywordLine(int index) const
{
    const core::MemoLines& lines = keywordLines();
    return index >= 0 && index < lines.count() ? lines[index] : std::string();
}

void TForm1::press(QAbstractButton* button)
{
    pressError_ = nullptr;
    button->click();
    if (pressError_) {
        std::exception_ptr error = pressError_;
        pressError_ = nullptr;
        std::rethrow_exception(error);
    }
}

void TForm1::setStatusText(const QString& text) { StatusBar1->setPanelText(6, text); }

// ---- Start-up and shut-down -------------------------------------------------------------

void TForm1::FormCreate()
{
    Run.PageLines.clear();
    // Tool tips on green.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0, 255, 0));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    // Minimising is bound to N18Click in changeEvent.

    const std::string keywordStore = storedFilePath(core::KeywordStoreFileName);
    if (core::fileExists(keywordStore)) {
        keywordStoreUnread_ = true;
        const std::string content = core::normalizeLineEnds(core::readWholeFile(keywordStore));
        keywordStoreUnread_ = false;
        QString text = fromCp936(content);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Memo2->setPlainText(text);
    }

    if (core::fileExists(storedFilePath(core::ProgressFileName)))
        LoadProgressFile();
}

void TForm1::LoadProgressFile()
{
    core::ProgressFileReader file(storedFilePath(core::ProgressFileName));
    ComboBox1->setEditText(fromCp936(file.readLine()));
    Run.KeywordIndex = core::StrToInt(platform::toUtf8(fromCp936(file.readLine())));
    CheckBox1->setChecked(file.readLine() == "qcyes");
    const int32_t speed = core::StrToInt(platform::toUtf8(fromCp936(file.readLine())));
    SpinEdit1->setValue(core::clampSpeed(speed));
}

void TForm1::WriteProgressFile()
{
    const std::string content =
        core::formatProgressFile(toCp936(ComboBox1->currentText()), Run.KeywordIndex, CheckBox1->isChecked(), Speed());
    core::writeFileReplacing(storedFilePath(core::ProgressFileName), content);
}

void TForm1::SpeedButton8Click()
{
    WriteProgressFile();
    platform::ShowMessage(QStringLiteral("已经保存当前手机号搜索进程！"));
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    if (platform::ConfirmYesNo(QStringLiteral("确认退出觅豹手机号搜索吗?")) == platform::DialogResult::No)
        CanClose = false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    platform::guard([&] { FormCloseQuery(canClose); })();
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (QuitOnClose)
        QCoreApplication::quit();
}

void TForm1::FormDestroy()
{
    // A store that could not be read at start keeps the user's list: the built-in one
    // shown in its place does not replace it.
    if (!keywordStoreUnread_) {
        platform::swallow([this] {
            QString text = Memo2->toPlainText();
            text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            core::writeFileReplacing(storedFilePath(core::KeywordStoreFileName), toCp936(text));
        });
    }
    Run.PageLines.clear();
}

// ---- Tray ----------------------------------------------------------------------------------

void TForm1::N18Click()
{
    N18->setEnabled(false);
    N17->setEnabled(true);
    // The window carries the task bar button here; hiding it removes both.
    hide();
}

void TForm1::N17Click()
{
    N17->setEnabled(false);
    N18->setEnabled(true);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Without a notification area nothing could bring the window back: it stays minimised.
    // Whether there is one is asked now, as it may have come or gone since the start. While
    // a modal window is open the window takes no input and stays: a window manager that
    // minimises it with the modal window has both brought back (platform/ModalWindow).
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() && antTaskbarIcon1->available() &&
        !QApplication::activeModalWidget())
        QTimer::singleShot(0, this, platform::guard([this] { N18Click(); }));
}

void TForm1::SpeedButton10Click() { close(); }

void TForm1::N23Click() { close(); }

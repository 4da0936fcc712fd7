#include "app/Unit4.h"

#include "app/ContactSettings.h"
#include "app/Forms.h"
#include "platform/Artwork.h"
#include "platform/Guard.h"
#include "platform/HyperLink.h"
#include "platform/Jpeg.h"
#include "platform/ModalWindow.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// The resources sit in a static library: register them before the first use. Outside any
// namespace, as the registration function is declared where this stands.
static void initResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const int ClientWidth = 272; // 280 x 217 outside, with the frame's borders taken off
const int ClientHeight = 190;

// The picture sized to itself at its place. A picture that does not decode leaves the
// place empty rather than keep the window from being made.
QLabel* makePicture(QWidget* parent, const QString& resource, int left, int top, QSize size)
{
    auto* label = new QLabel(parent);
    label->setGeometry(QRect(QPoint(left, top), size));
    platform::swallow([&] {
        const QImage image = platform::loadJpeg(resource);
        label->setPixmap(QPixmap::fromImage(image));
        label->resize(image.size());
    });
    return label;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(p);
    label->move(left, top);
    label->adjustSize();
    return label;
}

platform::HyperLink* makeLink(QWidget* parent, const QString& caption, const QString& target, int left, int top)
{
    auto* link = new platform::HyperLink(parent);
    link->setCaption(caption);
    link->setTarget(target);
    link->move(left, top);
    return link;
}

QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    Form2 = this;
    initResources();
    setWindowTitle(QStringLiteral("关于本软件"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(platform::programIcon());
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    resize(ClientWidth, ClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken); // raised inner, lowered outer bevel
    Panel1->setLineWidth(1);

    ProgramIcon = makePicture(Panel1, QStringLiteral(":/about_emblem.jpg"), 20, 8, QSize(66, 46));
    ProductName = makeLabel(Panel1, QStringLiteral("觅豹手机号搜索"), pixelFont(QStringLiteral("宋体"), 12, true), 104, 16);
    Version = makeLabel(Panel1, QStringLiteral("Ver 2.2"), pixelFont(QStringLiteral("Arial"), 13), 212, 14);
    Image1 = makePicture(Panel1, QStringLiteral(":/about_banner.jpg"), 20, 64, QSize(188, 18));
    cwHyperLink1 = makeLink(Panel1, contact::WebSite, contact::WebSite, 16, 88);
    cwHyperLink3 = makeLink(Panel1, contact::HomePage, contact::SecondWebAddress, 16, 108);
    cwHyperLink2 = makeLink(Panel1, QStringLiteral("QQ:") + contact::SupportQQ + QStringLiteral(" Tel:") + contact::Telephone,
                            QStringLiteral("mailto:") + contact::AboutMail, 16, 130);

    // On the window itself, over the panel.
    OKButton = new QPushButton(QStringLiteral("确 定"), this);
    OKButton->setFont(pixelFont(QStringLiteral("宋体"), 12));
    OKButton->setGeometry(207, 156, 50, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->raise();
    connect(OKButton, &QPushButton::clicked, this, platform::guard([this] { OKButtonClick(); }));

    Panel1->setGeometry(rect());
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::OKButtonClick() { accept(); }

int TForm2::ShowModal() { return platform::execAsDesigned(this, QSize(ClientWidth, ClientHeight)); }

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // It closes by "确 定", Enter, its close box or the system's close command; a dialog's
    // Esc would be one more way.
    if (event->matches(QKeySequence::Cancel)) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Panel1->setGeometry(rect());
}

#include "platform/WebBrowser.h"

#include "core/Errors.h"
#include "platform/BrowserProfile.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <cctype>
#include <memory>

namespace platform {
namespace {

// The engines' addresses carry code page 936 bytes (and, for one engine, blanks) as they
// are. The browser takes an ASCII address, so those bytes go out as %XX of the same byte;
// everything else, %XX sequences and '+' included, stays as written. A '%' that starts no
// %XX is sent as %25: left alone, it would make the browser's address parser re-escape
// every other '%' of the address and so change the keyword's bytes.
QByteArray escapeAddressBytes(const std::string& address)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    QByteArray out;
    out.reserve(static_cast<qsizetype>(address.size()));
    for (size_t i = 0; i < address.size(); ++i) {
        const char ch = address[i];
        const auto byte = static_cast<unsigned char>(ch);
        const bool strayPercent = ch == '%' && !(i + 2 < address.size() && isHex(address[i + 1]) && isHex(address[i + 2]));
        if (byte <= 0x20 || byte >= 0x7F || strayPercent) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

QString joinLinesWithLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Frames report their completion through the console; the page turns that into a signal.
const QString FrameCompleteMarker = QStringLiteral("\u0001frame-complete");

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile* profile, WebBrowser* browser) : QWebEnginePage(profile, browser), browser_(browser)
    {
        QWebEngineScript frames;
        frames.setName(QStringLiteral("frame-complete"));
        frames.setInjectionPoint(QWebEngineScript::DocumentCreation);
        frames.setWorldId(QWebEngineScript::ApplicationWorld);
        frames.setRunsOnSubFrames(true);
        frames.setSourceCode(QStringLiteral("if (window !== window.top) window.addEventListener('load', function () {"
                                            " console.log('%1'); });")
                                 .arg(FrameCompleteMarker));
        scripts().insert(frames);
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (message == FrameCompleteMarker)
            browser_->frameCompleted();
    }

private:
    WebBrowser* browser_;
};

} // namespace

void WebBrowser::frameCompleted() { Q_EMIT DocumentComplete(); }

WebBrowser::WebBrowser(QWidget* parent) : QWebEngineView(parent)
{
    setPage(new BrowserPage(browserProfile(), this));
    // The browser holds a document once a navigation has committed (its answer began to
    // arrive), not while an address is still being asked for.
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        if (!url.isEmpty())
            hasDocument_ = true;
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        hasDocument_ = true;
        Q_EMIT DocumentComplete();
    });
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const std::string& address)
{
    // Like a browser showing its error page, an address that cannot be opened leaves an
    // empty document that completes, so whoever waits for the page goes on.
    const auto refuse = [this](const std::string& message) {
        hasDocument_ = true;
        setHtml(QStringLiteral("<html><body></body></html>"));
        throw core::Exception(message);
    };
    QByteArray encoded = escapeAddressBytes(address);
    if (encoded.isEmpty())
        refuse("Invalid URL");
    // An address without a scheme is taken as a web address, as a browser's address bar would.
    if (!encoded.contains("://") && !encoded.startsWith("about:") && !encoded.startsWith("data:"))
        encoded.prepend("http://");
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::TolerantMode);
    if (!url.isValid() || (url.host().isEmpty() && url.scheme().startsWith(QLatin1String("http"))))
        refuse("Invalid URL: " + address);
    load(url);
}

void WebBrowser::prepareSurface()
{
    // Any request to the page sets it up, and with it the surface; an empty script runs nothing.
    page()->runJavaScript(QString(), QWebEngineScript::ApplicationWorld);
}

bool WebBrowser::hasDocument() const
{
    return hasDocument_;
}

std::optional<QString> WebBrowser::bodyText(int timeoutMs)
{
    if (!hasDocument_)
        return std::nullopt;

    // The answer may come after the wait gave up; it must then land nowhere.
    struct Answer {
        std::optional<QString> text;
        QEventLoop* loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;

    // The application's own world: the page's scripts cannot replace what is read here.
    page()->runJavaScript(QStringLiteral("(function () { var b = document.body;"
                                         " return b ? String(b.innerText) : \"\"; })()"),
                          QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
                              // A document whose script cannot run (an error page) has no text to give.
                              answer->text = result.typeId() == QMetaType::QString ? result.toString() : QString();
                              if (answer->loop)
                                  answer->loop->quit();
                          });
    if (!answer->text) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // The search run waits here inside its own step; clicks wait until it is done.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    answer->loop = nullptr;
    if (!answer->text)
        return std::nullopt;
    return joinLinesWithLf(*answer->text);
}

} // namespace platform

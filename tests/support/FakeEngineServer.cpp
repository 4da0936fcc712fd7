/*
 * Serves fake search-engine pages to the embedded browser through one HTTP proxy port shared by
 * the whole test program. Each FakeEngineServer becomes the answering server when built and hands
 * back to the one it replaced when destroyed; with none answering, the port returns an empty page.
 * answer records and announces only requests that look like engine queries, builds the page from
 * the test's callback and encodes it in CP936, with flags for pages that never complete, may be
 * cached or hold their text. asRequested rewrites a built address into the form the browser sends,
 * so tests can compare it with the recorded targets.
 */
#include "support/FakeEngineServer.h"

#include "platform/Text.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QPointer>
#include <cctype>

namespace testsupport {

namespace {

// What a page that holds its text waits for; no engine query, so it is not recorded.
const QByteArray HeldAnswerPath = "/held-answer";

bool isEngineQuery(const HttpRequest& request)
{
    if (!request.target.startsWith("http://") && !request.target.startsWith("https://"))
        return false;
    const qsizetype query = request.target.indexOf('?');
    if (query < 0)
        return false;
    return !request.target.left(query).endsWith("/favicon.ico");
}

QByteArray hexByte(unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    // Upper-case digits: byte 0xB6 gives "%B6".
    return QByteArray{"%"} + hex[byte >> 4] + hex[byte & 0x0F];
}

// Blanks are kept as they are and each line ends at a <br>, so the body's text has exactly
// these lines. A padding comment after them makes the page long enough that its first half,
// all that an unfinished page delivers, holds every line.
QByteArray pageHtml(const QStringList& lines, int padding, bool hold = false)
{
    QString body;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A <br> goes only between lines, so no empty line follows the last.
        if (i > 0)
            body += QStringLiteral("<br>");
        body += lines[i].toHtmlEscaped();
    }
    // A synchronous request stops the page's one script thread, and with it the parser and
    // any reading of the page, until it is answered.
    if (hold)
        body += QStringLiteral("<script>var held = new XMLHttpRequest(); held.open('GET', '%1', false);"
                               " try { held.send(); } catch (e) {}</script>")
                    .arg(QString::fromLatin1(HeldAnswerPath));
    if (padding > 0)
        body += QStringLiteral("<!--") + QString(padding, QLatin1Char(' ')) + QStringLiteral("-->");
    const QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                        "charset=gb2312\"></head><body style=\"white-space: pre\">")
                         + body + QStringLiteral("</body></html>");
    // CP936 bytes, to match the gb2312 charset named in the page's meta tag and content type.
    return QByteArray::fromStdString(platform::toCp936(html));
}

FakeEngineServer*& answering()
{
    static FakeEngineServer* server = nullptr;
    return server;
}

// One listening port for the whole test program, since the browser keeps its first proxy.
HttpServer& sharedPort()
{
    static QPointer<HttpServer> port;
    // Rebuilt if the server object has been destroyed; it is parented to the application, so it
    // lives as long as the program.
    if (!port) {
        port = new HttpServer(
            [](const HttpRequest& request) {
                if (answering())
                    return answering()->answer(request);
                HttpResponse empty;
                empty.contentType = "text/html; charset=gb2312";
                empty.body = fakePageHtml({});
                return empty;
            },
            QCoreApplication::instance());
    }
    return *port;
}

} // namespace

FakeEngineServer::FakeEngineServer(QObject* parent) : QObject(parent), previous_(answering())
{
    sharedPort();
    answering() = this;
}

FakeEngineServer::~FakeEngineServer()
{
    // Restored only while this instance is still the answering one.
    if (answering() == this)
        answering() = previous_;
}

quint16 FakeEngineServer::port() const
{
    return sharedPort().port();
}

HttpResponse FakeEngineServer::answer(const HttpRequest& request)
{
    HttpResponse response;
    response.contentType = "text/html; charset=gb2312";
    if (!isEngineQuery(request)) {
        // The answer to the held page's synchronous request stays open until releaseHeldAnswers,
        // which keeps that page's script and parser stopped.
        if (request.target.endsWith(HeldAnswerPath))
            response.held = true;
        if (request.target.endsWith("/favicon.ico"))
            response.status = 404;
        response.body = fakePageHtml({});
        return response;
    }
    // Recorded and signalled before the page is built, so a slot on pageRequested runs while the
    // page is still on its way.
    addresses_.append(request.target);
    Q_EMIT pageRequested(request.target);
    // Without a callback, every query gets a default FakePage.
    const FakePage page = pages_ ? pages_(request.target) : FakePage{};
    response.status = page.status;
    response.neverComplete = page.neverComplete;
    if (page.cacheable)
        response.headers = {{"Cache-Control", "max-age=3600"}};
    // The padding grows with the text: lines of 20 characters in all get 4096 + 160 = 4256 spaces.
    // A never-completing page ignores holdsItsText.
    response.body = page.neverComplete ? pageHtml(page.lines, 4096 + 8 * static_cast<int>(page.lines.join(QString()).size()))
                                       : pageHtml(page.lines, 0, page.holdsItsText);
    return response;
}

int FakeEngineServer::heldAnswers() const
{
    // Counted at the shared port, so answers held for any instance are included.
    return sharedPort().heldCount();
}

void FakeEngineServer::releaseHeldAnswers()
{
    sharedPort().releaseHeld();
}

void FakeEngineServer::routeBrowser() const
{
    useProxy(port());
}

QByteArray fakePageHtml(const QStringList& lines)
{
    return pageHtml(lines, 0);
}

void useProxy(quint16 port)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
}

// Cuts at '#'; escapes control bytes, spaces, non-ASCII bytes and the listed characters, and an
// apostrophe only after '?'. Existing escapes are normalised: "a%7eb c" becomes "a~b%20c", "%e4"
// becomes "%E4", and a '%' without two hex digits becomes "%25".
QByteArray asRequested(const std::string& pageUrl)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto isUnreserved = [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    };
    const QByteArray escapedAlways = "<>\"\\^`{|}";
    QByteArray out;
    bool inQuery = false;
    for (size_t i = 0; i < pageUrl.size(); ++i) {
        const auto byte = static_cast<unsigned char>(pageUrl[i]);
        if (byte == '#')
            break;
        if (byte == '?')
            inQuery = true;
        if (byte == '%') {
            if (i + 2 < pageUrl.size() && isHex(pageUrl[i + 1]) && isHex(pageUrl[i + 2])) {
                const auto value = static_cast<unsigned char>(std::stoi(pageUrl.substr(i + 1, 2), nullptr, 16));
                out += isUnreserved(value) ? QByteArray(1, static_cast<char>(value)) : hexByte(value);
                i += 2;
            } else {
                out += "%25";
            }
        } else if (byte <= 0x20 || byte >= 0x7F || escapedAlways.contains(static_cast<char>(byte))
                   || (inQuery && byte == '\'')) {
            out += hexByte(byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace testsupport

#pragma once
// The ten search engines as the tests see them: the embedded browser reaches this server as
// its HTTP proxy, so every engine host lands here with its absolute address, and the test
// decides what each result page says.
//
// The browser takes its proxy once, at its first request, and keeps it for the life of the
// test program. So all fake servers of a program share one listening port: the newest one
// alive answers, and an answer without one is an empty page.
#include "support/HttpServer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <string>

namespace testsupport {

// One result page: its lines, as the page's body text shows them.
struct FakePage {
    QStringList lines;
    bool neverComplete = false; // half the page arrives, the load never finishes
    int status = 200;
    // After its lines the page waits for an answer that the server holds
    // until releaseHeldAnswers(): its document is there, but it neither completes nor gives
    // its text.
    bool holdsItsText = false;
    // The browser may keep the page for an hour and show it again without asking.
    bool cacheable = false;
};

class FakeEngineServer : public QObject {
    Q_OBJECT
public:
    // Called with the absolute address as the browser sent it ("http://host/path?query").
    using PageFunction = std::function<FakePage(const QByteArray& address)>;

    explicit FakeEngineServer(QObject* parent = nullptr);
    ~FakeEngineServer() override;

    quint16 port() const;
    // Without a page function, and for anything that is not an engine query, the answer is
    // an empty page (200).
    void setPages(PageFunction pages) { pages_ = std::move(pages); }
    // Engine queries in the order they came: absolute addresses with a query part;
    // the browser's own requests (the site icon) are left out.
    QList<QByteArray> requestedAddresses() const { return addresses_; }
    void clear() { addresses_.clear(); }
    // Answers held for pages that hold their text, not yet released.
    int heldAnswers() const;
    void releaseHeldAnswers();
    // Routes the program's browser here; see useProxy.
    void routeBrowser() const;

    // The answer to one request (used by the shared listening port).
    HttpResponse answer(const HttpRequest& request);

Q_SIGNALS:
    void pageRequested(const QByteArray& address);

private:
    FakeEngineServer* previous_; // the one that answered before this one
    PageFunction pages_;
    QList<QByteArray> addresses_;
};

// The code page 936 HTML of a page whose body text has exactly these lines.
QByteArray fakePageHtml(const QStringList& lines);

// Sends every request of the embedded browser, other than to 127.0.0.1, through the proxy
// on 127.0.0.1:port. Works after the browser profile exists, as long as the browser has not
// yet sent any request; later changes are not seen by it.
void useProxy(quint16 port);

// The target the server sees for an address handed to WebBrowser::Navigate. The browser
// sends the address in its canonical form, which differs from the bytes handed over:
// - bytes below 0x21 or above 0x7E, and a '%' that starts no %XX, become %XX;
// - %XX keeps its byte, its hex digits upper-case; but %XX of a letter, a digit or one of
//   "-._~" arrives as that character (the same meaning to every server);
// - the characters "<>\"\\^`{|}" become %XX (Google's "lang_zh-CN|lang_zh-TW" arrives as
//   "lang_zh-CN%7Clang_zh-TW"), and "'" does in the query;
// - '+', '&', '=', '-', '?', '/', ':' and the other printable characters stay; a '#' and
//   what follows it is never sent.
QByteArray asRequested(const std::string& pageUrl);

} // namespace testsupport

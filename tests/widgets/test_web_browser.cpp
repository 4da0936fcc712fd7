// The embedded browser against a page server on 127.0.0.1: the addresses it sends, the
// completion signal, and the body text the search run reads.
#include "core/Errors.h"
#include "platform/WebBrowser.h"
#include "support/FakeEngineServer.h"
#include "support/HttpServer.h"
#include "support/TempFolder.h"

#include <QMap>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Serves pages from the pages map by path, and a default "ok" page for any other path; the spy
// counts DocumentComplete signals.
class WebBrowserTest : public ::testing::Test {
protected:
    WebBrowserTest()
        : server([this](const HttpRequest& request) {
              // The query is cut off before the lookup, so "/bare?q=..." is served as "/bare".
              const QByteArray path = request.target.split('?').first();
              if (pages.contains(path))
                  return pages.value(path);
              HttpResponse fallback;
              fallback.body = "<html><body>ok</body></html>";
              return fallback;
          }),
          completed(&browser, &platform::WebBrowser::DocumentComplete)
    {
    }

    // The port is the one the server took when it started; the test builds absolute addresses from
    // it.
    std::string address(const std::string& pathAndQuery) const
    {
        return "http://127.0.0.1:" + std::to_string(server.port()) + pathAndQuery;
    }

    // Serves a code page 936 page under that path.
    void serveGbk(const QByteArray& path, const char* utf8Html, bool neverComplete = false)
    {
        // gbk turns the UTF-8 literal into code page 936 bytes, and the charset header makes the
        // browser decode them that way.
        HttpResponse response;
        response.contentType = "text/html; charset=gb2312";
        response.body = gbk(utf8Html);
        // A page marked this way never finishes arriving, which is how tests keep a load open.
        response.neverComplete = neverComplete;
        pages.insert(path, response);
    }

    void load(const std::string& pathAndQuery)
    {
        // The spy is cleared first, so the wait is for this navigation's completion only.
        completed.clear();
        browser.Navigate(address(pathAndQuery));
        ASSERT_TRUE(completed.wait(15000)) << "no DocumentComplete for " << pathAndQuery;
    }

    // The page requests the server got, the browser's site icon request left out.
    QList<QByteArray> pageTargets() const
    {
        // Browsers ask for the site icon on their own; leaving it out keeps the list to the
        // navigations the test made.
        QList<QByteArray> targets;
        for (const HttpRequest& request : server.requests())
            if (request.target != "/favicon.ico")
                targets.append(request.target);
        return targets;
    }

    // Read when each request arrives, so tests can add pages any time before they navigate.
    QMap<QByteArray, HttpResponse> pages;
    HttpServer server;
    platform::WebBrowser browser;
    // Declared after browser, so the spy connects to a browser that has already been made.
    QSignalSpy completed;
};

TEST_F(WebBrowserTest, NavigateReturnsAtOnceAndSignalsOnceWhenThePageHasLoaded)
{
    EXPECT_FALSE(browser.hasDocument());
    // Before any navigation, a text request that waits 1000 ms gives nullopt, not an empty string.
    EXPECT_EQ(browser.bodyText(1000), std::nullopt);

    browser.Tag = 0;
    browser.Navigate(address("/first"));
    // Checked right after Navigate returns: the signal can only come later, through the event
    // loop.
    EXPECT_EQ(completed.count(), 0) << "Navigate must not wait for the page";
    ASSERT_TRUE(completed.wait(15000));
    EXPECT_TRUE(browser.hasDocument());
    // A further 300 ms would catch a second signal for the same page.
    QTest::qWait(300);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(browser.Tag, 0) << "the flag belongs to the search run, not to the browser";
    EXPECT_EQ(browser.bodyText(), QStringLiteral("ok"));
}

TEST_F(WebBrowserTest, DocumentCompleteAlsoForAnErrorAnswerAndForAPageLoadedByHand)
{
    HttpResponse missing;
    missing.status = 404;
    missing.body = "<html><body>gone</body></html>";
    pages.insert("/missing", missing);
    load("/missing");
    EXPECT_EQ(browser.bodyText(), QStringLiteral("gone"));

    completed.clear();
    // A load started directly on the page, without Navigate, still emits DocumentComplete.
    browser.page()->load(QUrl(QString::fromStdString(address("/by-hand"))));
    EXPECT_TRUE(completed.wait(15000));
}

// A frame that completes before its page reports completion as well, even when the page
// itself never completes.
TEST_F(WebBrowserTest, AFrameThatCompletesIsReportedBeforeItsPage)
{
    HttpResponse frame;
    frame.body = "<html><body>frame</body></html>";
    pages.insert("/frame", frame);
    HttpResponse page;
    // The 8192 blanks let the browser parse the start of the page and ask for the frame while the
    // rest of the body stays unsent.
    page.body = "<html><body>main<iframe src=\"/frame\"></iframe>" + QByteArray(8192, ' ') + "never arrives</body></html>";
    page.neverComplete = true;
    pages.insert("/framed", page);

    browser.Navigate(address("/framed"));
    ASSERT_TRUE(completed.wait(15000)) << "the frame's completion";
    EXPECT_TRUE(pageTargets().contains("/frame"));
    // Any second signal within this second would have to be the page's own completion.
    QTest::qWait(1000);
    EXPECT_EQ(completed.count(), 1) << "the page itself has not completed";

    // A complete page with a frame: the frame and the page, one report each.
    pages.insert("/framed-done", [] {
        HttpResponse r;
        r.body = "<html><body>main<iframe src=\"/frame\"></iframe></body></html>";
        return r;
    }());
    completed.clear();
    browser.Navigate(address("/framed-done"));
    // Waits until both the frame and the page have reported, then waits 500 ms more to catch a
    // third report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.count() >= 2; }, 15000));
    QTest::qWait(500);
    EXPECT_EQ(completed.count(), 2);
}

// While the first address is still being asked for, there is no document yet: a search
// run's poll ticks then do not count toward its bounded wait.
TEST_F(WebBrowserTest, NoDocumentUntilTheFirstAnswerArrives)
{
    QTcpServer silent;
    // Listens without any application proxy; the sockets are kept in held and never answered.
    silent.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held << s;
    });
    browser.Navigate("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/silent");
    QTest::qWait(1500);
    EXPECT_FALSE(browser.hasDocument());
    // A 500 ms bounded wait gives nullopt while the request still hangs.
    EXPECT_EQ(browser.bodyText(500), std::nullopt);

    completed.clear();
    // A new navigation replaces the hanging one and completes.
    browser.Navigate(address("/first"));
    ASSERT_TRUE(completed.wait(15000));
    EXPECT_TRUE(browser.hasDocument());
}

TEST_F(WebBrowserTest, APageLoadedByHandGivesTheBrowserADocument)
{
    browser.page()->load(QUrl(QString::fromStdString(address("/by-hand"))));
    ASSERT_TRUE(completed.wait(15000));
    EXPECT_TRUE(browser.hasDocument());
    EXPECT_EQ(browser.bodyText(), QStringLiteral("ok"));
}

TEST_F(WebBrowserTest, BodyTextOfACodePage936PageKeepsItsLinesAndChineseText)
{
    // The title and script text are left out, blocks are set apart by an empty line, <br> gives a
    // single line break, and &gt; comes out as >.
    serveGbk("/gbk", "<html><head><title>标题不算</title></head><body>"
                     "<div>深圳 机械 手机：13912345678</div>"
                     "<p>第二行</p>"
                     "三<br>四 下一页&gt;&gt;"
                     "<script>var hidden = '脚本不算';</script>"
                     "</body></html>");
    load("/gbk");
    EXPECT_EQ(browser.bodyText(),
              QStringLiteral("深圳 机械 手机：13912345678\n\n第二行\n\n三\n四 下一页>>"));
}

TEST_F(WebBrowserTest, BodyTextMakesCarriageReturnsLineFeeds)
{
    // Both "\r\n" and a lone "\r" come out as one "\n".
    serveGbk("/cr", "<html><body><pre>一&#13;&#10;二&#13;三</pre></body></html>");
    load("/cr");
    EXPECT_EQ(browser.bodyText(), QStringLiteral("一\n二\n三"));
}

TEST_F(WebBrowserTest, ADocumentWithoutABodyGivesAnEmptyText)
{
    struct Case {
        const char* path;
        QByteArray contentType;
        QByteArray body;
    };
    // An empty HTML page, a frameset page and an SVG picture each give an empty string, not
    // nullopt.
    const Case cases[] = {
        {"/empty", "text/html", ""},
        {"/frames", "text/html", "<html><frameset cols=\"50%,50%\"><frame src=\"/a\"><frame src=\"/b\"></frameset></html>"},
        {"/picture", "image/svg+xml",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>no body</text></svg>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse response;
        response.contentType = c.contentType;
        response.body = c.body;
        pages.insert(c.path, response);
        load(c.path);
        // QString() is a value, which is not the same as the nullopt of a text request that timed
        // out.
        EXPECT_EQ(browser.bodyText(), QString());
    }
}

TEST_F(WebBrowserTest, APageThatNeverCompletesStillGivesTheTextThatArrived)
{
    QByteArray html = "<html><body><div>已到 13912345678</div>";
    html += QByteArray(8192, ' '); // the first half carries the line
    html += "<div>never arrives</div></body></html>";
    HttpResponse response;
    response.contentType = "text/html; charset=gb2312";
    response.body = gbk(html.constData());
    response.neverComplete = true;
    pages.insert("/slow", response);

    browser.Navigate(address("/slow"));
    // The body never ends, so the page does not complete within 4 s.
    EXPECT_FALSE(completed.wait(4000));
    // Waits up to 10 s and gives the text parsed so far.
    const auto text = browser.bodyText(10000);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->startsWith(QStringLiteral("已到 13912345678"))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("never arrives")));

    // The next navigation takes over from the hanging one.
    load("/after");
    EXPECT_EQ(browser.bodyText(), QStringLiteral("ok"));
}

TEST_F(WebBrowserTest, ABusyPageThatDoesNotAnswerInTimeGivesNoTextAndAnswersLater)
{
    // The script keeps the page busy for 4 s, so a 300 ms text request in that time gets no
    // answer.
    serveGbk("/busy", "<html><body><div>忙</div><script>"
                      "var end = Date.now() + 4000; while (Date.now() < end) {}"
                      "</script></body></html>");
    browser.Navigate(address("/busy"));
    // Waits until the request has reached the server, then one more second, so the busy script is
    // running when the text is asked for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server.requests().isEmpty(); }, 15000));
    QTest::qWait(1000);
    EXPECT_EQ(browser.bodyText(300), std::nullopt);
    // The late answer to the abandoned question lands nowhere; the next one is answered.
    ASSERT_TRUE(completed.wait(15000));
    // Once the script ends the page completes, and a new text request gets the body.
    EXPECT_EQ(browser.bodyText(), QStringLiteral("忙"));
}

TEST_F(WebBrowserTest, AnAddressWithoutSchemeIsTakenAsHttp)
{
    completed.clear();
    // There is no scheme here, so http is assumed; the query's %XX bytes go out as they were sent.
    browser.Navigate("127.0.0.1:" + std::to_string(server.port()) + "/bare?q=%C9%EE");
    ASSERT_TRUE(completed.wait(15000));
    // Only one page request was made, and its target matches the sent one byte for byte.
    EXPECT_EQ(pageTargets(), QList<QByteArray>{"/bare?q=%C9%EE"});
}

// As a browser shows its error page for an address it cannot open, the browser then holds
// an empty document and reports it complete, so a search run waiting for it goes on.
TEST_F(WebBrowserTest, AnAddressTheBrowserCannotTakeRaisesAndShowsAnEmptyDocument)
{
    // Four addresses the browser rejects; each throws core::Exception, yet the browser holds an
    // empty document and signals completion afterwards.
    for (const std::string& bad : {std::string(), std::string("http://[bad/x"), std::string("http:///nohost"),
                                   std::string("%B6%AB%DD%B8+%CE%E5%BD%F0")}) {
        SCOPED_TRACE(bad);
        completed.clear();
        EXPECT_THROW(browser.Navigate(bad), core::Exception);
        EXPECT_TRUE(browser.hasDocument());
        ASSERT_TRUE(completed.wait(15000));
        EXPECT_EQ(browser.bodyText(), QString());
    }
    // None of these addresses reached the server.
    EXPECT_TRUE(pageTargets().isEmpty());
}

// What the server sees for the addresses the engines' steps form: code page 936 bytes and
// blanks go out as %XX of the same byte, existing %XX and '+' stay, and asRequested knows
// the browser's remaining rewrites.
TEST_F(WebBrowserTest, AddressBytesReachTheServerAsAsRequestedSays)
{
    struct Case {
        const char* what;
        std::string sent;
        QByteArray target;
    };
    // High bytes and blanks become %XX, "|" becomes %7C, encoded unreserved bytes such as %61 are
    // sent raw, a "%" not followed by two hex digits becomes %25, and "#" starts a fragment that
    // is never sent.
    const Case cases[] = {
        {"raw keyword with blanks", "/search?q=\xC9\xEE\xDB\xDA \xBB\xFA&start=0&keyfrom=web.page",
         "/search?q=%C9%EE%DB%DA%20%BB%FA&start=0&keyfrom=web.page"},
        {"form encoded keyword", "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%C9%EE%DB%DA+%BB%FA%3A&pn=0&cl=3",
         "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%C9%EE%DB%DA+%BB%FA%3A&pn=0&cl=3"},
        {"vertical bar", "/search?q=%C9%EE&hl=zh-CN&lr=lang_zh-CN|lang_zh-TW&newwindow=1&start=0&sa=N",
         "/search?q=%C9%EE&hl=zh-CN&lr=lang_zh-CN%7Clang_zh-TW&newwindow=1&start=0&sa=N"},
        {"every byte encoded", "/results.aspx?q=%E6%B7%B1%61%62%20%31%2D&first=1&FORM=PERE",
         "/results.aspx?q=%E6%B7%B1ab%201-&first=1&FORM=PERE"},
        {"minus and equals", "/bfs?search=%C9%EE&page=1&id=10000001&f=1&t=-1", "/bfs?search=%C9%EE&page=1&id=10000001&f=1&t=-1"},
        {"raw percent before Chinese", "/search?q=100%\xC9\xEE&start=0", "/search?q=100%25%C9%EE&start=0"},
        {"raw control byte and quote", "/search?q=a\tb'\"&start=0", "/search?q=a%09b%27%22&start=0"},
        {"raw hash", "/search?q=c#&start=0", "/search?q=c"},
    };
    // address("") is the scheme, host and port alone, so origin + target is the full address the
    // server was asked for.
    const QByteArray origin = QByteArray::fromStdString(address(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the first page target belongs to that case.
        server.clearRequests();
        load(c.sent);
        ASSERT_FALSE(pageTargets().isEmpty());
        EXPECT_EQ(pageTargets().first(), c.target);
        // asRequested, given the address as sent, must predict the same rewrite the server saw.
        EXPECT_EQ(asRequested(address(c.sent)), origin + c.target);
    }
}

} // namespace

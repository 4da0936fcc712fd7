// The fake engines behind the browser's proxy: the engine hosts reach it, its pages read
// back as exactly the lines served, and asRequested predicts what it records.
#include "platform/BrowserProfile.h"
#include "platform/WebBrowser.h"
#include "support/FakeEngineServer.h"
#include "support/HttpServer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Members are built in declaration order, so browser exists before completed is set to spy on its
// DocumentComplete signal, and fake exists before the constructor body routes the browser through
// it.
class FakeEngineServerTest : public ::testing::Test {
protected:
    FakeEngineServerTest() : completed(&browser, &platform::WebBrowser::DocumentComplete)
    {
        // The browser and its profile exist before the proxy is set: routing works all the same.
        fake.routeBrowser();
    }

    void load(const std::string& address)
    {
        // Clearing first keeps a signal left over from an earlier load from satisfying the wait
        // below.
        completed.clear();
        browser.Navigate(address);
        // A failed ASSERT here returns only from load, so the calling test keeps running and its
        // later expectations also report.
        ASSERT_TRUE(completed.wait(15000)) << "no DocumentComplete for " << address;
    }

    platform::WebBrowser browser;
    FakeEngineServer fake;
    QSignalSpy completed;
};

TEST_F(FakeEngineServerTest, EngineHostReachesTheServerAndTheServedLinesReadBackExactly)
{
    ASSERT_TRUE(platform::browserProfileExists());
    // The cases cover leading and trailing spaces, an empty line, text that looks like markup, and
    // an empty page, which must read back as an empty string.
    const QList<QStringList> pages = {
        {QStringLiteral("深圳 机械 手机：13912345678"), QStringLiteral("上一页 1 [2] 3 下一页")},
        {QStringLiteral("  前后有空格  "), QString(), QStringLiteral("<b>不是标签</b> & 13800000000"),
         QStringLiteral("搜狗 [1]   下一页>>")},
        {QStringLiteral(" 下一页> ")},
        {},
    };
    for (const QStringList& lines : pages) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        // Clearing leaves only this load's request in requestedAddresses, so each page is checked
        // against one address.
        fake.clear();
        fake.setPages([&lines](const QByteArray&) {
            FakePage page;
            page.lines = lines;
            return page;
        });
        const std::string address = "http://www.baidu.com/baidu?lm=0&word=%C9%EE%DB%DA+x&pn=0&cl=3";
        load(address);
        EXPECT_EQ(fake.requestedAddresses(), QList<QByteArray>{asRequested(address)});
        EXPECT_EQ(browser.bodyText(), lines.join(QLatin1Char('\n')));
    }
}

TEST_F(FakeEngineServerTest, AbsoluteAddressesArriveAsAsRequestedSays)
{
    struct Case {
        const char* what;
        std::string address;
        QByteArray received;
    };
    // Each case pairs a typed address with what the server records: a raw space becomes %20, '|'
    // becomes %7C, %61 and %31 arrive as a and 1, and a minus is kept.
    const Case cases[] = {
        {"raw keyword", "http://www.youdao.com/search?q=\xC9\xEE\xDB\xDA \xBB\xFA&start=10&keyfrom=web.page",
         "http://www.youdao.com/search?q=%C9%EE%DB%DA%20%BB%FA&start=10&keyfrom=web.page"},
        {"vertical bar", "http://www.google.cn/search?q=%C9%EE+a&hl=zh-CN&lr=lang_zh-CN|lang_zh-TW&newwindow=1&start=0&sa=N",
         "http://www.google.cn/search?q=%C9%EE+a&hl=zh-CN&lr=lang_zh-CN%7Clang_zh-TW&newwindow=1&start=0&sa=N"},
        {"utf-8 bytes and letters", "http://search.live.com/results.aspx?q=%E6%B7%B1%61%20%31&first=11&FORM=PERE",
         "http://search.live.com/results.aspx?q=%E6%B7%B1a%201&first=11&FORM=PERE"},
        {"minus", "http://www.gougou.com/bfs?search=%C9%EE&page=1&id=10000001&f=1&t=-1",
         "http://www.gougou.com/bfs?search=%C9%EE&page=1&id=10000001&f=1&t=-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear();
        load(c.address);
        EXPECT_EQ(fake.requestedAddresses(), QList<QByteArray>{c.received});
        // asRequested must predict the same bytes the server recorded, so other tests can rely on
        // it.
        EXPECT_EQ(asRequested(c.address), c.received);
    }
}

TEST_F(FakeEngineServerTest, APageThatNeverCompletesStillShowsItsLines)
{
    const QStringList lines = {QStringLiteral("第一行 13912345678"), QStringLiteral("下一页")};
    fake.setPages([&lines](const QByteArray& address) {
        FakePage page;
        page.lines = lines;
        // Only the first page, with pn=0, withholds completion; the pn=10 page completes normally.
        page.neverComplete = address.contains("pn=0");
        return page;
    });
    browser.Navigate("http://www.baidu.com/baidu?word=a&pn=0");
    // The timeout is the expected outcome: no DocumentComplete arrives for the page that never
    // completes.
    EXPECT_FALSE(completed.wait(3000));
    EXPECT_EQ(browser.bodyText(), lines.join(QLatin1Char('\n')));

    // fake is not cleared in this test, so both addresses are expected, in the order they were
    // loaded.
    load("http://www.baidu.com/baidu?word=a&pn=10");
    EXPECT_EQ(fake.requestedAddresses(),
              (QList<QByteArray>{"http://www.baidu.com/baidu?word=a&pn=0", "http://www.baidu.com/baidu?word=a&pn=10"}));
}

TEST_F(FakeEngineServerTest, UnknownAddressesGetAnEmptyPageAndAreNotEngineQueries)
{
    // A bare host is not an engine query, so nothing is recorded for it.
    load("http://www.sogou.com/");
    EXPECT_TRUE(fake.requestedAddresses().isEmpty());
    EXPECT_EQ(browser.bodyText(), QString());

    load("http://www.sogou.com/web?query=%C9%EE&page=0");
    EXPECT_EQ(fake.requestedAddresses(), QList<QByteArray>{"http://www.sogou.com/web?query=%C9%EE&page=0"});
    // No setPages is given in this test, so even a recorded query gets an empty page.
    EXPECT_EQ(browser.bodyText(), QString());
}

TEST_F(FakeEngineServerTest, LoopBackServersAreStillReachedDirectly)
{
    HttpServer local([](const HttpRequest&) {
        HttpResponse response;
        response.body = "<html><body>direct</body></html>";
        return response;
    });
    load("http://127.0.0.1:" + std::to_string(local.port()) + "/page?x=1");
    EXPECT_EQ(browser.bodyText(), QStringLiteral("direct"));
    EXPECT_EQ(local.requests().value(0).target, "/page?x=1");
    // An empty record shows the loopback request reached local directly and never passed through
    // the fake engines.
    EXPECT_TRUE(fake.requestedAddresses().isEmpty());
}

} // namespace

// The start command's checks and prompt, the stop command, pages that never complete,
// a speed changed during a run, an engine box that names no engine, and an end step that
// cannot write its file.
#include "app/Unit1.h"
#include "platform/LocalAddress.h"
#include "platform/WebBrowser.h"
#include "support/SearchRunHarness.h"
#include "support/TickRecorder.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <chrono>

using platform::DialogKind;
using testsupport::FakePage;
using testsupport::SearchRunHarness;

namespace {

const core::Engine& baidu() { return *core::FindEngine("http://www.baidu.com"); }

std::vector<std::string> bytesOf(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& l : lines)
        out.push_back(testsupport::keywordBytes(l));
    return out;
}

// The address of page p of keyword k when the run starts at startLine.
QByteArray address(const QStringList& keywords, int startLine, int k, int p)
{
    std::vector<int> pages(static_cast<size_t>(keywords.size()), p + 1);
    return testsupport::asRequested(testsupport::runAddresses(baidu(), bytesOf(keywords), pages, startLine)
                                        .at(static_cast<size_t>(k - startLine))
                                        .at(static_cast<size_t>(p)));
}

class RunControl : public ::testing::Test {
protected:
    SearchRunHarness run;
    const QStringList keywords = {QStringLiteral("东莞 五金"), QStringLiteral("佛山 家具"), QStringLiteral("中山 灯饰")};

    void SetUp() override
    {
        run.setKeywords(keywords);
        run.setEngine(baidu().selector);
    }
    void TearDown() override { platform::setLocalHostAddressesOverride(std::nullopt); }
};

TEST_F(RunControl, StopDuringALoadStillTakesThatPagesNumbers)
{
    struct Case {
        const char* name;
        bool pageHasNext;
        int counterAfter;
    } cases[] = {{"keyword has a further page", true, 1}, {"page was its keyword's last", false, 0}};
    for (const auto& c : cases) {
        SearchRunHarness local;
        local.setKeywords(keywords);
        local.setEngine(baidu().selector);
        FakePage page;
        page.lines << QStringLiteral("王经理 13512345678");
        if (c.pageHasNext)
            page.lines << testsupport::nextPageLine(baidu());
        local.servePages({{address(keywords, 0, 0, 0), page}});
        // Pressed while the page is on its way.
        QObject::connect(&local.server(), &testsupport::FakeEngineServer::pageRequested, local.form(),
                         [&] { local.form()->SpeedButton3->click(); });
        local.start(QStringLiteral("0"));
        EXPECT_EQ(local.panel(6), QStringLiteral("正在搜索..."));
        ASSERT_TRUE(local.waitForEnd(30000)) << c.name;
        EXPECT_EQ(local.rows(), QStringList{QStringLiteral("13512345678")}) << c.name;
        EXPECT_EQ(local.server().requestedAddresses().size(), 1) << c.name;
        EXPECT_EQ(local.panel(6), QStringLiteral("搜索已经结束！")) << c.name;
        EXPECT_EQ(local.form()->Run.PageCounter, c.counterAfter) << c.name;
        EXPECT_TRUE(local.form()->Run.StopRequested);
        // The line in progress (index 0) is stored, so the next start searches it again.
        EXPECT_EQ(local.progressFile(), QByteArray("http://www.baidu.com\r\n0\r\nqcno\r\n1\r\n")) << c.name;
    }
}

TEST_F(RunControl, StopBeforeAnyRunOnlyRaisesTheFlag)
{
    run.form()->SpeedButton3->click();
    EXPECT_TRUE(run.form()->Run.StopRequested);
    EXPECT_EQ(run.panel(6), QStringLiteral("终止搜索..."));
    EXPECT_FALSE(run.form()->SpeedButton3->isEnabled());
    EXPECT_TRUE(run.form()->SpeedButton2->isEnabled());
    EXPECT_TRUE(run.progressFile().isEmpty());
}

struct PromptCase {
    const char* name;
    QString answer;          // null: cancelled
    int startsAt;            // -1: no run
    QString message;         // the range message, if any
    QString error;           // the conversion error, if any
};

TEST_F(RunControl, StartLinePromptAnswers)
{
    const PromptCase cases[] = {
        {"cancelled", QString(), -1, {}, {}},
        {"not a number", QStringLiteral("abc"), -1, {}, QStringLiteral("'abc' is not a valid integer value.")},
        {"empty", QStringLiteral(""), -1, {}, QStringLiteral("'' is not a valid integer value.")},
        {"negative", QStringLiteral("-4"), 0, {}, {}},
        {"zero", QStringLiteral("0"), 0, {}, {}},
        {"middle line", QStringLiteral("2"), 2, {}, {}},
        {"hexadecimal", QStringLiteral("$1"), 1, {}, {}},
        {"equal to the line count", QStringLiteral("3"), 0, QStringLiteral("搜索起始行数超过关键字列表行数！"), {}},
        {"past the end", QStringLiteral("7"), 0, QStringLiteral("搜索起始行数超过关键字列表行数！"), {}},
    };
    for (const auto& c : cases) {
        SearchRunHarness local;
        local.setKeywords(keywords);
        local.setEngine(baidu().selector);
        local.form()->Run.KeywordIndex = -1;
        QObject::connect(&local.server(), &testsupport::FakeEngineServer::pageRequested, local.form(),
                         [&] { local.form()->N3Click(); });
        local.start(c.answer);

        ASSERT_GE(local.dialogs().count(DialogKind::InputQuery), 1) << c.name;
        const platform::DialogRequest prompt = local.dialogs().shown().first();
        EXPECT_EQ(prompt.caption, QStringLiteral("搜索参数设置"));
        EXPECT_EQ(prompt.text, QStringLiteral("请输入关键字搜索起始行数        "));
        EXPECT_EQ(prompt.value, QStringLiteral("0")) << "-1 is offered as 0";
        EXPECT_EQ(local.dialogs().lastText(DialogKind::Message), c.message) << c.name;
        EXPECT_EQ(local.dialogs().lastText(DialogKind::Error), c.error) << c.name;
        if (c.startsAt < 0) {
            EXPECT_TRUE(local.form()->SpeedButton2->isEnabled()) << c.name;
            EXPECT_FALSE(local.form()->Timer1->isActive()) << c.name;
            EXPECT_EQ(local.form()->Run.KeywordIndex, 0) << c.name;
            QTest::qWait(300);
            EXPECT_TRUE(local.server().requestedAddresses().isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(local.waitForEnd(30000)) << c.name;
        ASSERT_EQ(local.server().requestedAddresses().size(), 1) << c.name;
        EXPECT_EQ(local.server().requestedAddresses().first(), address(keywords, c.startsAt, c.startsAt, 0)) << c.name;
        EXPECT_EQ(local.panel(3), QString::number(c.startsAt + 1)) << c.name;
    }
}

TEST_F(RunControl, PromptOffersTheLineAfterTheLastRunAndSayingYesWrapsToZero)
{
    // The browser may keep these pages: only the cleaner, pressed at every start, makes the
    // next run ask the engines for them again.
    FakePage kept;
    kept.cacheable = true;
    std::map<QByteArray, FakePage> pages;
    for (int k = 0; k < keywords.size(); ++k)
        pages[address(keywords, 0, k, 0)] = kept;
    run.servePages(pages);
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitForEnd(30000));
    EXPECT_EQ(run.form()->Run.KeywordIndex, 3);
    EXPECT_EQ(run.progressFile(), QByteArray("http://www.baidu.com\r\n2\r\nqcno\r\n1\r\n"));

    run.dialogs().clear();
    run.start(QString()); // look at the offer, then cancel
    EXPECT_EQ(run.dialogs().shown().first().value, QStringLiteral("3"));

    run.dialogs().clear();
    run.server().clear();
    QObject::connect(&run.server(), &testsupport::FakeEngineServer::pageRequested, run.form(), [&] { run.form()->N3Click(); });
    run.start(QStringLiteral("3"));
    EXPECT_EQ(run.dialogs().lastText(DialogKind::Message), QStringLiteral("搜索起始行数超过关键字列表行数！"));
    ASSERT_TRUE(run.waitForEnd(30000));
    EXPECT_EQ(run.server().requestedAddresses(), QList<QByteArray>{address(keywords, 0, 0, 0)})
        << "the first page came from the browser's cache";
}

TEST_F(RunControl, RefusesWithoutKeywordsOrWithoutANetwork)
{
    platform::setLocalHostAddressesOverride(std::vector<std::string>{"10.1.2.3", "127.0.0.1"});
    run.start(QStringLiteral("0"));
    EXPECT_EQ(run.dialogs().lastText(DialogKind::Information), QStringLiteral("您还没有连接到网上！"));
    EXPECT_EQ(run.dialogs().shown().last().caption, QStringLiteral("信息"));
    EXPECT_EQ(run.dialogs().count(DialogKind::InputQuery), 0);

    // Only the exact text counts; any other address, loop-back or not, lets the run start,
    // and so does no address at all (the interface listing failed).
    for (const std::vector<std::string>& addresses : {std::vector<std::string>{"127.0.0.1", "127.0.1.1"},
                                                       std::vector<std::string>{}}) {
        SCOPED_TRACE(addresses.size());
        run.dialogs().clear();
        platform::setLocalHostAddressesOverride(addresses);
        EXPECT_EQ(run.form()->GetLocalIP(), addresses.empty() ? "" : addresses.back());
        run.start(QString());
        EXPECT_EQ(run.dialogs().count(DialogKind::Information), 0);
        EXPECT_EQ(run.dialogs().count(DialogKind::InputQuery), 1);
    }

    run.dialogs().clear();
    platform::setLocalHostAddressesOverride(std::vector<std::string>{"192.0.2.10"});
    run.setKeywords({});
    run.start(QStringLiteral("0"));
    EXPECT_EQ(run.dialogs().lastText(DialogKind::Error), QStringLiteral("请先输入搜索关键字列表."));
    EXPECT_EQ(run.dialogs().count(DialogKind::InputQuery), 0);
    EXPECT_TRUE(run.form()->SpeedButton2->isEnabled());
}

// The page's wait alone, or with "终止" and then "搜索" pressed again while the page is still
// awaited, after that many ticks that found a document.
class StuckPage : public RunControl, public ::testing::WithParamInterface<int> {};

TEST_P(StuckPage, IsHandedOverAtTheEleventhTickThatFindsADocument)
{
    const int restartAfter = GetParam();
    FakePage page;
    page.lines << QStringLiteral("赵先生 13800138000") << QStringLiteral("以下内容加载中");
    page.neverComplete = true;
    run.setKeywords({QStringLiteral("东莞 五金")});
    run.servePages({{address({QStringLiteral("东莞 五金")}, 0, 0, 0), page}});
    int completions = 0;
    QObject::connect(run.form()->WebBrowser1, &platform::WebBrowser::DocumentComplete, [&] { ++completions; });

    // Each poll tick is due a whole interval after the timer was last switched on: at the
    // start, or by the tick before if that one found a document (it switches the timer off
    // and, while waiting, on again). A tick without a document leaves the timer running.
    using testsupport::TickRecorder;
    const std::chrono::milliseconds interval(1000);
    TickRecorder ticks(run.form()->Timer1);
    TickRecorder::Clock::time_point switchedOn = TickRecorder::Clock::now();
    int due = 0;
    int documentTicks = 0;
    ticks.beforeTick = [&](TickRecorder::Clock::time_point at) {
        ++due;
        EXPECT_GE(at - switchedOn, interval * due) << "tick " << ticks.ticks.size();
        if (!run.form()->WebBrowser1->hasDocument())
            return;
        switchedOn = at;
        due = 0;
        if (++documentTicks != restartAfter)
            return;
        QTimer::singleShot(interval / 3, run.form(), [&] {
            run.form()->SpeedButton3->click();
            run.start(QStringLiteral("0"));
            // The new run's page step finds the poll timer on and leaves its interval running;
            // the wait counted so far is kept as well.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(TickRecorder::Clock::now() - switchedOn);
            EXPECT_LT(run.form()->Timer1->remainingTime(), (interval - waited + interval / 10).count())
                << "the wait started over";
        });
    };
    QElapsedTimer clock;
    clock.start();
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitForEnd(60000));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(documentTicks, 11) << "the page waits ten ticks that find a document, a stopped run's included";
    EXPECT_GE(clock.elapsed(), 10500) << "ten waiting ticks of one second come first";
    EXPECT_EQ(run.server().requestedAddresses().size(), restartAfter ? 2 : 1);
    EXPECT_EQ(run.rows(), QStringList{QStringLiteral("13800138000")});
    EXPECT_EQ(run.form()->Run.WaitTicks, 0);
    EXPECT_EQ(run.panel(6), QStringLiteral("搜索已经结束！"));
}

INSTANTIATE_TEST_SUITE_P(Waits, StuckPage, ::testing::Values(0, 3), [](const ::testing::TestParamInfo<int>& info) {
    return info.param ? "StoppedAndStartedAgainAfter" + std::to_string(info.param) + "Ticks" : std::string("OneRun");
});

TEST_F(RunControl, ASpeedChangedDuringARunAppliesFromTheNextTickThatFindsADocument)
{
    const QStringList keyword = {QStringLiteral("东莞 五金")};
    FakePage first;
    first.lines << QStringLiteral("13512345678") << testsupport::nextPageLine(baidu());
    FakePage second;
    second.lines << QStringLiteral("15812345678");
    run.setKeywords(keyword);
    run.servePages({{address(keyword, 0, 0, 0), first}, {address(keyword, 0, 0, 1), second}});
    // The speed goes from 1 to 2 while the first page is awaited.
    QObject::connect(&run.server(), &testsupport::FakeEngineServer::pageRequested, run.form(),
                     [&](const QByteArray& requested) {
                         if (requested == address(keyword, 0, 0, 0))
                             run.setSpeed(2);
                     });
    using testsupport::TickRecorder;
    TickRecorder ticks(run.form()->Timer1);
    std::vector<TickRecorder::Clock::time_point> documentTicks;
    ticks.beforeTick = [&](TickRecorder::Clock::time_point at) {
        if (run.form()->WebBrowser1->hasDocument())
            documentTicks.push_back(at);
    };
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitForEnd(30000));
    EXPECT_EQ(run.rows(), (QStringList{QStringLiteral("13512345678"), QStringLiteral("15812345678")}));
    // Every tick that finds a document sets the interval afresh, so the one that hands the
    // first page over already starts the second page's wait at the new pace.
    ASSERT_GE(documentTicks.size(), 2u);
    for (size_t i = 1; i < documentTicks.size(); ++i)
        EXPECT_GE(documentTicks[i] - documentTicks[i - 1], std::chrono::seconds(2)) << "tick " << i + 1;
    EXPECT_EQ(run.form()->Timer1->interval(), 2000);
}

TEST_F(RunControl, APageThatDoesNotGiveItsTextHaltsTheRunWithAnError)
{
    FakePage page;
    page.lines << QStringLiteral("13512345678") << testsupport::nextPageLine(baidu());
    // Its lines are there, but the page waits for an answer the test holds back: nothing in
    // it can be read until then, however long the run waits for it.
    page.holdsItsText = true;
    run.setKeywords({QStringLiteral("东莞 五金")});
    run.servePages({{address({QStringLiteral("东莞 五金")}, 0, 0, 0), page}});
    run.form()->PageTextTimeoutMs = 1000;
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitFor([&] { return run.server().heldAnswers() == 1; }, 30000));
    // A held page cannot finish loading; its completion is reported as a frame's would be,
    // so the next tick hands it over.
    Q_EMIT run.form()->WebBrowser1->DocumentComplete();
    ASSERT_TRUE(run.waitFor([&] { return run.dialogs().count(DialogKind::Error) == 1; }, 30000));
    EXPECT_EQ(run.dialogs().lastText(DialogKind::Error), QStringLiteral("Interface not supported."));
    EXPECT_TRUE(run.rows().isEmpty());
    EXPECT_FALSE(run.form()->Timer1->isActive());
    EXPECT_FALSE(run.form()->SpeedButton2->isEnabled());
    EXPECT_EQ(run.panel(6), QStringLiteral("正在搜索..."));
    // Released, the page completes; the halted run still loads nothing more.
    run.server().releaseHeldAnswers();
    QTest::qWait(1500);
    EXPECT_EQ(run.server().requestedAddresses().size(), 1) << "no further page is loaded";
    run.form()->SpeedButton3->click();
    EXPECT_TRUE(run.form()->SpeedButton2->isEnabled());
}

TEST_F(RunControl, AnEngineBoxTextThatNamesNoEngineStillEnds)
{
    run.setKeywords({QStringLiteral("东莞 五金"), QStringLiteral("佛山 家具")});
    run.form()->ComboBox1->setEditText(QStringLiteral("http://www.baidu.com/"));
    FakePage page;
    page.lines << QStringLiteral("13512345678");
    run.servePages({});
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitForEnd(90000));
    EXPECT_TRUE(run.rows().isEmpty());
    EXPECT_EQ(run.form()->Run.KeywordIndex, 2);
    EXPECT_EQ(run.panel(6), QStringLiteral("搜索已经结束！"));
}

TEST_F(RunControl, AnEndStepThatCannotWriteItsFileLeavesTheRunStanding)
{
    QDir(run.folder().path()).mkdir(QStringLiteral("vaxophonescan.ini"));
    run.setKeywords({QStringLiteral("东莞 五金")});
    run.servePages({});
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitFor([&] { return run.dialogs().count(DialogKind::Error) == 1; }, 30000));
    EXPECT_EQ(run.dialogs().lastText(DialogKind::Error), QStringLiteral("I/O error 21."));
    EXPECT_FALSE(run.form()->Timer1->isActive());
    EXPECT_EQ(run.panel(6), QStringLiteral("正在搜索..."));
    EXPECT_FALSE(run.form()->SpeedButton2->isEnabled());
    EXPECT_TRUE(run.form()->SpeedButton3->isEnabled());
    run.form()->SpeedButton3->click();
    EXPECT_TRUE(run.form()->SpeedButton2->isEnabled());
}

} // namespace

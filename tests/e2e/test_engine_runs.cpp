// Whole search runs through the real embedded browser against the fake engines, one run
// per engine: several keywords, several pages, a keyword without a next-page line, page
// lines longer than what is read of them, and the duplicate switch on for half of the
// engines and off for the others.
#include "app/Unit1.h"
#include "platform/Text.h"
#include "support/SearchRunHarness.h"

#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::FakePage;
using testsupport::SearchRunHarness;

namespace {

QString number(int engine, int keyword, int page, int item)
{
    // A prefix, the engine's two digits, keyword, page, item, four zeros: eleven digits. The
    // prefixes take turns, so every run meets numbers beginning 13, 15 and 18, and a run
    // set up with a wrong one misses numbers.
    static const char* const prefixes[] = {"13", "15", "18"};
    return QString::fromLatin1(prefixes[(keyword + page + item) % 3]) +
           QStringLiteral("%1").arg(engine, 2, 10, QLatin1Char('0')) + QString::number(keyword) +
           QString::number(page) + QString::number(item) + QStringLiteral("0000");
}

class EngineRun : public ::testing::TestWithParam<int> {};

TEST_P(EngineRun, WalksEveryKeywordPageByPageAndCollectsTheNumbers)
{
    const core::Engine& engine = core::EngineTable().at(static_cast<size_t>(GetParam()));
    const bool dedupe = engine.index % 2 == 0;
    SearchRunHarness run;

    const QStringList keywords = {QStringLiteral("深圳 机械 手机:"), QStringLiteral("广州 公司"), QStringLiteral(" abc 123 ")};
    std::vector<std::string> keywordBytes;
    for (const QString& k : keywords)
        keywordBytes.push_back(testsupport::keywordBytes(k));
    const std::vector<int> pagesPerKeyword = {2, 2, 1};
    const auto addresses = testsupport::runAddresses(engine, keywordBytes, pagesPerKeyword);
    const QString repeated = QStringLiteral("13999999999");

    std::map<QByteArray, FakePage> pages;
    QList<QByteArray> expectedRequests;
    QStringList expectedRows;
    for (int k = 0; k < 3; ++k) {
        for (int p = 0; p < pagesPerKeyword[k]; ++p) {
            FakePage page;
            page.lines << QStringLiteral("%1 的搜索结果").arg(keywords[k].trimmed())
                       << QStringLiteral("联系人 张先生 电话：") + number(engine.index, k, p, 0)
                       << QStringLiteral("手机 ") + number(engine.index, k, p, 1) + QStringLiteral(" 欢迎来电");
            expectedRows << number(engine.index, k, p, 0) << number(engine.index, k, p, 1);
            if (k == 0) {
                page.lines << QStringLiteral("重复号码 ") + repeated;
                if (p == 0 || !dedupe)
                    expectedRows << repeated;
            }
            if (k == 2) {
                // A page line is read at most 4096 bytes long, a Chinese character taking
                // two: a number that ends at the 4096th byte is found, one a byte further on
                // is cut short.
                const QString padding(2042, QChar(u'的'));
                page.lines << padding + QStringLiteral(" ") + number(engine.index, k, p, 2)
                           << padding + QStringLiteral("的 ") + number(engine.index, k, p, 3);
                expectedRows << number(engine.index, k, p, 2);
            }
            if (p + 1 < pagesPerKeyword[k])
                page.lines << testsupport::nextPageLine(engine);
            page.lines << QStringLiteral("©2009 版权所有");
            const QByteArray address = testsupport::asRequested(addresses[k][p]);
            pages[address] = page;
            expectedRequests << address;
        }
    }
    run.servePages(pages);
    run.setKeywords(keywords);
    run.setEngine(engine.selector);
    run.setDedupe(dedupe);

    run.start(QStringLiteral("0"));
    EXPECT_EQ(run.panel(6), QStringLiteral("正在搜索..."));
    EXPECT_FALSE(run.form()->SpeedButton2->isEnabled());
    EXPECT_TRUE(run.form()->SpeedButton3->isEnabled());
    ASSERT_TRUE(run.waitForEnd(60000)) << engine.name;

    EXPECT_EQ(run.server().requestedAddresses(), expectedRequests) << engine.name;
    EXPECT_EQ(run.rows(), expectedRows) << engine.name;
    EXPECT_EQ(run.panel(1), QStringLiteral("3"));
    EXPECT_EQ(run.panel(3), QStringLiteral("3"));
    EXPECT_EQ(run.panel(5), QString::number(expectedRows.size()));
    EXPECT_EQ(run.panel(6), QStringLiteral("搜索已经结束！"));
    EXPECT_FALSE(run.form()->SpeedButton3->isEnabled());
    EXPECT_EQ(run.form()->Run.KeywordIndex, 3);
    EXPECT_EQ(run.progressFile(), QByteArray::fromStdString(engine.selector) + "\r\n2\r\n" +
                                      (dedupe ? "qcyes" : "qcno") + "\r\n1\r\n");
    EXPECT_EQ(run.dialogs().count(platform::DialogKind::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(TenEngines, EngineRun, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = core::EngineTable().at(static_cast<size_t>(info.param)).name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

// The engine with the smallest page limit: a keyword whose pages always show a next-page
// line is ended by the limit, and the run goes on with the next keyword.
#include "app/Unit1.h"
#include "support/SearchRunHarness.h"

#include <gtest/gtest.h>

using testsupport::FakePage;
using testsupport::SearchRunHarness;

TEST(PageLimit, EndsAKeywordWhosePagesNeverStopShowingANextPage)
{
    const core::Engine& youdao = *core::FindEngine("http://www.youdao.com");
    ASSERT_EQ(youdao.pageLimit, 49);
    SearchRunHarness run;
    const QStringList keywords = {QStringLiteral("深圳 电子 手机"), QStringLiteral("惠州 电池")};
    const std::vector<std::string> keywordBytes = {testsupport::keywordBytes(keywords[0]),
                                                   testsupport::keywordBytes(keywords[1])};
    const auto addresses = testsupport::runAddresses(youdao, keywordBytes, {49, 1});

    // Every page of the first keyword offers a further page, so only the limit ends it; the
    // server answers whatever is asked, so a 50th page would be seen. The second keyword's
    // page offers none.
    const QByteArray first = testsupport::asRequested(addresses[0][0]);
    const QByteArray firstStem = first.left(first.indexOf("&start="));
    run.server().clear();
    run.server().setPages([firstStem](const QByteArray& address) {
        FakePage page;
        page.lines << QStringLiteral("电话 13%1").arg(qHash(address) % 1000000000ULL, 9, 10, QLatin1Char('0'));
        if (address.startsWith(firstStem + "&"))
            page.lines << QStringLiteral("1 2 3 下一页");
        return page;
    });
    run.setKeywords(keywords);
    run.setEngine(youdao.selector);
    run.start(QStringLiteral("0"));
    ASSERT_TRUE(run.waitForEnd(400000));

    QList<QByteArray> expected;
    for (const auto& pages : addresses)
        for (const std::string& a : pages)
            expected << testsupport::asRequested(a);
    EXPECT_EQ(run.server().requestedAddresses(), expected);
    EXPECT_TRUE(expected.at(0).endsWith("&start=0&keyfrom=web.page"));
    EXPECT_TRUE(expected.at(48).endsWith("&start=480&keyfrom=web.page"));
    EXPECT_EQ(run.form()->Run.PageLimit, 49);
    EXPECT_EQ(run.rows().size(), 50);
    EXPECT_EQ(run.panel(3), QStringLiteral("2"));
}

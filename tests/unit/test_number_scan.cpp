/*
 * Tests the mobile-number scanner and the extraction step that feeds its finds to a result sink.
 * The scan helper passes lines to ScanMobileNumbers with the three prefixes and collects each
 * number the callback reports, in order; case texts are written in UTF-8 and turned into code page
 * 936 bytes first. The Extract fixture keeps one SearchRunState and one FakeSink across pages. Its
 * scripted switch answers and its record of shown counts show when repeats are appended and how
 * FoundCount, DedupeIndex and DuplicateFound move.
 */
#include "core/Cp936.h"
#include "core/NumberScan.h"

#include <gtest/gtest.h>

namespace {

// Numbers that hold 13, 15 or 18 only at their start.
const std::string A = "13912345670";
const std::string B = "13922223333";
const std::string C = "13744445555";
const std::string D = "13666667777";
const std::string P = "15900009999";
const std::string Q = "18600002222";

// The scanner works on code page 936 bytes, so a Chinese character counts as two bytes there: the
// 300 characters of chinese600 make 600 bytes.
std::string gbk(const std::string& utf8) { return core::utf8ToCp936(utf8); }

// Each reported view is copied into an owned string, so the returned list can be compared in order
// and by content after the scan returns.
std::vector<std::string> scan(const std::vector<std::string>& lines, const std::string& p1 = "13",
                              const std::string& p2 = "15", const std::string& p3 = "18")
{
    std::vector<std::string> found;
    core::ScanMobileNumbers(lines, p1, p2, p3, [&](std::string_view n) { found.emplace_back(n); });
    return found;
}

// what labels a failing case; found is the expected list in report order.
struct ScanCase {
    const char* what;
    std::vector<std::string> lines; // UTF-8, converted to code page 936
    std::vector<std::string> found;
};

TEST(ScanMobileNumbers, WhatOneLineYields)
{
    const std::string letters200(200, 'x'), letters250(250, 'x');
    std::string chinese600;
    for (int i = 0; i < 300; ++i)
        chinese600 += "中";
    // Window trace for "P ends at byte 255": A (11 bytes), a blank, 231 letters and a blank put P
    // at bytes 244 to 254, ending at offset 255, and P is found; one more letter moves its end to
    // 256, and only A is found.
    const ScanCase cases[] = {
        {"only A", {A}, {A}},
        {"A in Chinese text", {"联系电话：" + A + "（王先生）"}, {A}},
        {"each prefix", {Q + " 电话 " + A}, {A}}, // Q stands before the first 13: cut away
        {"13, 15 and 18 in order", {A + "，" + P + "，" + Q}, {A, P, Q}},
        {"10 digits", {"1391234567"}, {}},
        {"12 digits", {"139123456701"}, {}},
        {"+86 in front", {"+86" + A}, {A}},
        {"grouped with blanks", {"139 1234 5670"}, {}},
        {"grouped with hyphens", {"139-1234-5670"}, {}},
        {"full-width digits", {"１３９１２３４５６７０"}, {}},
        {"three tries per prefix", {A + " " + B + " " + C + " " + D}, {A, B, C}},
        {"a year spends a try", {"2013 " + A + " " + B}, {A, B}},
        {"two years spend two tries", {"2013 2013 " + A + " " + B}, {A}},
        {"P before A is cut away", {P + " " + A}, {A}},
        {"B between A and P is cut away", {A + " " + B + " " + P}, {A, P}},
        {"13 inside a 158 number", {"15813572460"}, {}},
        {"250 letters between", {A + " " + letters250 + " " + P}, {A}},
        {"200 letters between", {A + " " + letters200 + " " + P}, {A, P}},
        {"P ends at byte 255", {A + " " + std::string(231, 'x') + " " + P}, {A, P}},
        {"P ends at byte 256", {A + " " + std::string(232, 'x') + " " + P}, {A}},
        {"the window starts at the occurrence", {chinese600 + A}, {A}},
        {"each line starts afresh", {A + " " + letters250, P, "2013", B}, {A, P, B}},
        {"no digits", {"", "下一页", "abc"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        for (const auto& l : c.lines)
            lines.push_back(gbk(l));
        EXPECT_EQ(scan(lines), c.found) << c.what;
    }
}

// An empty prefix matches nothing rather than every position: with all three empty nothing is
// found, and with only "15" set, A is passed over and P is found.
TEST(ScanMobileNumbers, AnEmptyPrefixFindsNothing)
{
    EXPECT_EQ(scan({A + " " + P}, "", "", ""), std::vector<std::string>{});
    EXPECT_EQ(scan({A + " " + P}, "", "15", ""), std::vector<std::string>{P});
}

// The result list as the main window keeps it, with a scripted duplicate switch.
class FakeSink : public core::NumberSink {
public:
    // With answers {true, false} the third question reads index min(2, 1) = 1 and answers false
    // again, and so does every later one.
    std::vector<bool> switchAnswers; // one per question; the last one repeats
    size_t questions = 0;
    core::ResultRows list;
    std::vector<int32_t> shownCounts;

    bool dedupeOn() override
    {
        const size_t i = std::min(questions++, switchAnswers.size() - 1);
        return switchAnswers[i];
    }
    const core::ResultRows& rows() const override { return list; }
    void appendRow(std::string_view number) override { list.append(number); }
    void foundCountChanged(int32_t foundCount) override { shownCounts.push_back(foundCount); }

    std::vector<std::string> captions() const
    {
        std::vector<std::string> v;
        for (size_t i = 0; i < list.size(); ++i)
            v.emplace_back(list.at(i));
        return v;
    }
};

// page() sets one switch answer for every question and replaces PageLines. state and sink live for
// the whole test, so rows and FoundCount carry over from page to page.
class Extract : public ::testing::Test {
protected:
    core::SearchRunState state;
    FakeSink sink;

    void SetUp() override
    {
        state.Prefix1 = "13";
        state.Prefix2 = "15";
        state.Prefix3 = "18";
    }
    void page(std::vector<std::string> lines, bool dedupe)
    {
        sink.switchAnswers = {dedupe};
        state.PageLines = std::move(lines);
        core::ExtractMobileNumbers(state, sink);
    }
};

TEST_F(Extract, AnEmptyPageTouchesNothing)
{
    state.FoundCount = 3;
    state.DedupeIndex = 9;
    state.DuplicateFound = true;
    page({}, true);
    EXPECT_EQ(sink.list.size(), 0u);
    EXPECT_EQ(sink.questions, 0u);
    EXPECT_TRUE(sink.shownCounts.empty());
    EXPECT_EQ(state.FoundCount, 3);
    EXPECT_EQ(state.DedupeIndex, 9);
    EXPECT_TRUE(state.DuplicateFound);
}

// First page: A and P are new and are shown as counts 1 and 2; the A on line two matches row 0 and
// is not appended. The second page adds nothing. With the switch off, the third page appends A, P
// and A, which become counts 3 to 5.
TEST_F(Extract, TheSwitchDecidesWhetherRepeatsAreAppended)
{
    const std::vector<std::string> lines = {A + " " + P, gbk("第二行 ") + A};
    page(lines, true);
    page(lines, true);
    EXPECT_EQ(sink.captions(), (std::vector<std::string>{A, P}));
    EXPECT_EQ(state.FoundCount, 2);
    EXPECT_EQ(sink.shownCounts, (std::vector<int32_t>{1, 2}));
    // The last candidate (A) equals row 0: the scan stopped one past it.
    EXPECT_TRUE(state.DuplicateFound);
    EXPECT_EQ(state.DedupeIndex, 1);

    page(lines, false);
    EXPECT_EQ(sink.captions(), (std::vector<std::string>{A, P, A, P, A}));
    EXPECT_EQ(state.FoundCount, 5);
    EXPECT_EQ(sink.shownCounts, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(state.DuplicateFound);
    EXPECT_EQ(state.DedupeIndex, 1); // left alone while the switch is off
}

// FoundCount starts at 7 no matter how many rows are listed. A matches row 2, and DedupeIndex 3 is
// one past that row. P is compared with all four rows and leaves DedupeIndex at 4, the row count
// before the append.
TEST_F(Extract, ARowAlreadyListedIsNotAppendedAgain)
{
    for (const std::string& n : {B, C, A, D})
        sink.list.append(n);
    state.FoundCount = 7;
    page({A}, true);
    EXPECT_EQ(sink.list.size(), 4u);
    EXPECT_EQ(state.FoundCount, 7);
    EXPECT_TRUE(sink.shownCounts.empty());
    EXPECT_TRUE(state.DuplicateFound);
    EXPECT_EQ(state.DedupeIndex, 3);

    // A new number is compared with every row, then appended.
    page({P}, true);
    EXPECT_EQ(sink.captions(), (std::vector<std::string>{B, C, A, D, P}));
    EXPECT_EQ(state.FoundCount, 8);
    EXPECT_EQ(sink.shownCounts, (std::vector<int32_t>{8}));
    EXPECT_FALSE(state.DuplicateFound);
    EXPECT_EQ(state.DedupeIndex, 4);
}

// Five candidates ask five questions: three single As, then B twice. The fourth and fifth
// questions both read the last answer, false, so both Bs are appended. FoundCount rises once for
// each of the three appends.
TEST_F(Extract, TheSwitchIsReadForEveryCandidate)
{
    sink.list.append(A);
    sink.switchAnswers = {true, false, true, false};
    state.PageLines = {A, A, A, B + " " + B};
    core::ExtractMobileNumbers(state, sink);
    EXPECT_EQ(sink.questions, 5u);
    // on: A is listed; off: A again; on: A is listed; off: B and B.
    EXPECT_EQ(sink.captions(), (std::vector<std::string>{A, A, B, B}));
    EXPECT_EQ(state.FoundCount, 3);
}

} // namespace

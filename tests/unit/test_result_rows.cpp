/*
 * Checks ResultRows lookups against a plain loop over at(). findFirst is expected to return the
 * index of the first row that is equal byte for byte, or size() when no row matches. The cases
 * cover empty captions, an embedded NUL byte, prefixes and extensions of a row, clear(), a large
 * seeded random fill, and a copy that is appended to on its own.
 */
#include "core/ResultRows.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The reference lookup uses the same convention as findFirst: size() means no row matched.
size_t naiveFirst(const core::ResultRows& rows, std::string_view text)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows.at(i) == text)
            return i;
    return rows.size();
}

TEST(ResultRows, FindsTheFirstRowWithExactlyTheSameBytes)
{
    core::ResultRows rows;
    // On an empty list, "not found" is 0, which equals size().
    EXPECT_EQ(rows.findFirst("13912345670"), 0u);
    // Row 6 repeats row 0, so lookups of that text must return 0 and not 6. Rows 1, 2, 7 and 8 are
    // prefixes or extensions of other rows.
    const std::string captions[] = {"13912345670", "1391234567",     "139123456701", "",
                                    std::string("1\0" "3", 3),       "\xC9\xEE\xDB\xDA", "13912345670",
                                    "abcdefgh",    "abcdefghi"};
    for (const std::string& c : captions)
        rows.append(c);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.at(4), std::string("1\0" "3", 3));
    EXPECT_EQ(rows.findFirst("13912345670"), 0u);
    EXPECT_EQ(rows.findFirst("1391234567"), 1u);
    EXPECT_EQ(rows.findFirst(""), 3u);
    EXPECT_EQ(rows.findFirst(std::string("1\0" "3", 3)), 4u);
    // A string literal stops at its first NUL, so the text searched for is just "1". It matches
    // neither the three-byte row 4 nor any other row.
    EXPECT_EQ(rows.findFirst("1\0"), 9u);
    EXPECT_EQ(rows.findFirst("\xC9\xEE\xDB\xDA"), 5u);
    EXPECT_EQ(rows.findFirst("abcdefghi"), 8u);
    EXPECT_EQ(rows.findFirst("abcdefg"), 9u);
    EXPECT_EQ(rows.findFirst("13912345671"), 9u);

    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rows.findFirst("13912345670"), 0u);
    rows.append("13912345670");
    EXPECT_EQ(rows.findFirst("13912345670"), 0u);
}

TEST(ResultRows, AgreesWithARowByRowScanOverManyRows)
{
    // Numbers from a small range repeat often; a few odd captions of other lengths mixed in.
    std::mt19937_64 random(42);
    core::ResultRows rows;
    for (int i = 0; i < 20000; ++i) {
        // About one draw in 97 becomes a run of n % 23 letters, which is empty when n % 23 is 0.
        // Lookups draw from 0 to 14999, so some of them miss.
        const uint64_t n = random() % 12000;
        if (n % 97 == 0)
            rows.append(std::string(n % 23, static_cast<char>('a' + n % 5)));
        else
            rows.append("13" + std::to_string(100000000 + n));
    }
    for (int i = 0; i < 1000; ++i) {
        const uint64_t n = random() % 15000;
        const std::string text = "13" + std::to_string(100000000 + n);
        ASSERT_EQ(rows.findFirst(text), naiveFirst(rows, text)) << text;
    }
    for (size_t len = 0; len < 24; ++len)
        for (char ch = 'a'; ch < 'f'; ++ch) {
            const std::string text(len, ch);
            ASSERT_EQ(rows.findFirst(text), naiveFirst(rows, text)) << text;
        }
    for (size_t row = 0; row < rows.size(); row += 37)
        ASSERT_EQ(rows.findFirst(rows.at(row)), naiveFirst(rows, rows.at(row)));
}

// Row 5 is appended from a reference into the list itself. Appending to the copy must not change
// the original, whose lookup of the new number still returns its size, 2001.
TEST(ResultRows, ACopyAndAnAppendOfItsOwnRowStayConsistent)
{
    core::ResultRows rows;
    for (int i = 0; i < 2000; ++i)
        rows.append("15" + std::to_string(900000000 + i));
    rows.append(rows.at(5));
    core::ResultRows copy = rows;
    copy.append("18600002222");
    EXPECT_EQ(rows.size(), 2001u);
    EXPECT_EQ(rows.at(2000), "15900000005");
    EXPECT_EQ(rows.findFirst("15900000005"), 5u);
    EXPECT_EQ(rows.findFirst("18600002222"), 2001u);
    EXPECT_EQ(copy.findFirst("18600002222"), 2001u);
    EXPECT_EQ(copy.findFirst("15900001999"), 1999u);
}

} // namespace

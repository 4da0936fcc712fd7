/*
 * Tests core::StrToInt against a table of accepted texts and a table of refused ones. Each refusal
 * must throw EConvertError with a message that quotes the text. A third test checks that the
 * quoted text is cut to 255 characters followed by "...", and that openError and createError quote
 * a file name the same way.
 */
#include "core/Errors.h"
#include "core/IntConv.h"

#include <gtest/gtest.h>

namespace {

// One accepted input: the text given to StrToInt and the int32 it must yield.
struct Good {
    const char* text;
    int32_t value;
};

TEST(StrToInt, AcceptsDecimalAndHexadecimal)
{
    // Hex is written with "$", "x", "X", "0x" or "0X" in front. "$FFFFFFFF" gives -1, while the
    // decimal "2147483648" is refused, so a hex value of up to 32 bits is taken as its bit
    // pattern. Leading blanks are skipped ("  12", " $A"), and extra leading zeros are allowed
    // even past eight hex digits ("$000000010").
    const Good cases[] = {
        {"0", 0},           {"7", 7},           {"  12", 12},          {"+5", 5},
        {"-5", -5},         {"-1", -1},         {"007", 7},            {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},             {"$1F", 31},           {"$ff", 255},
        {"x10", 16},        {"X10", 16},        {"0x10", 16},          {"0X1a", 26},
        {"$FFFFFFFF", -1},  {"$7FFFFFFF", 2147483647},                 {"$000000010", 16},
        {" $A", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElseWithTheMessage)
{
    // These are all refused: the empty text, trailing blanks, a tab before the digits, a sign
    // before a hex prefix, a bare sign or prefix, decimal overflow in either direction, a hex
    // value past 32 bits, and a non-ASCII digit.
    const char* cases[] = {"",    " ",   "12 ",        "1a",         "a1",        "2147483648",
                           "-2147483649", "99999999999", "+",      "-",         "$",
                           "0x",  "$100000000",          "-$10",       "+0x1",      "1.5",
                           "1,000", "\t5", "５"};
    for (const char* text : cases) {
        try {
            core::StrToInt(text);
            // Reached only when nothing was thrown; an exception other than EConvertError escapes
            // the loop and fails the test.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

} // namespace

namespace {

// GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for "literal" + std::string&&
// (GCC bugs 105329, 105651); here it points at the end of the test, so the pragma spans it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST(StrToInt, QuotesAtMostTwoHundredFiftyFiveCharactersOfALongText)
{
    // Each case pairs the text given to StrToInt with the form it must take between the quotes of
    // the message.
    struct Case {
        std::string text;
        std::string quoted;
    } cases[] = {
        {std::string(255, '7'), std::string(255, '7')},
        {std::string(256, '7'), std::string(255, '7') + "..."},
        {std::string(1 << 20, '1'), std::string(255, '1') + "..."},
        // Characters, not bytes: a cut never splits one.
        {"x" + [] { std::string s; for (int i = 0; i < 300; ++i) s += "深"; return s; }(),
         "x" + [] { std::string s; for (int i = 0; i < 254; ++i) s += "深"; return s; }() + "..."},
    };
    for (const auto& c : cases) {
        try {
            core::StrToInt(c.text);
            ADD_FAILURE() << "accepted a text of " << c.text.size() << " bytes";
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.message(), "'" + c.quoted + "' is not a valid integer value") << c.text.size();
        }
    }
    // openError cuts a long file name at 255 characters, and createError keeps a short one
    // unchanged.
    EXPECT_EQ(core::openError(std::string(300, 'p')).message(), "Cannot open file " + std::string(255, 'p') + "...");
    EXPECT_EQ(core::createError("/tmp/f").message(), "Cannot create file /tmp/f");
}
#pragma GCC diagnostic pop

} // namespace

#include "core/Errors.h"
#include "core/IntConv.h"

#include <gtest/gtest.h>

namespace {

struct Good {
    const char* text;
    int32_t value;
};

TEST(StrToInt, AcceptsDecimalAndHexadecimal)
{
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
    const char* cases[] = {"",    " ",   "12 ",        "1a",         "a1",        "2147483648",
                           "-2147483649", "99999999999", "+",      "-",         "$",
                           "0x",  "$100000000",          "-$10",       "+0x1",      "1.5",
                           "1,000", "\t5", "５"};
    for (const char* text : cases) {
        try {
            core::StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

} // namespace

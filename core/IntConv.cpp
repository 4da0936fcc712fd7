/*
 * StrToInt reads the text once by index (blanks, then sign, then hexadecimal prefix, then digits),
 * with hexValue giving each hexadecimal digit's value, and every rejection throws the same
 * EConvertError quoting the text.
 */
#include "core/IntConv.h"

#include "core/Errors.h"

namespace core {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t StrToInt(const std::string& text)
{
    // GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for "literal" + std::string&&
    // (GCC bugs 105329, 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    auto fail = [&]() { return EConvertError("'" + quotedValue(text) + "' is not a valid integer value"); };
#pragma GCC diagnostic pop
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Empty or all-blank text fails; trailing blanks are never skipped, so "12 " fails at the
    // blank.
    if (i == text.size())
        throw fail();

    bool negative = false;
    bool hadSign = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        hadSign = true;
        ++i;
    }

    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (i == text.size())
        throw fail();

    if (hex) {
        // Hexadecimal takes no sign and at most eight significant digits; the value is the
        // 32-bit pattern, so $FFFFFFFF is -1.
        if (hadSign)
            throw fail();
        uint64_t value = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            int d = hexValue(text[i]);
            if (d < 0)
                throw fail();
            // Leading zeros are not counted: "$000000001" gives 1, and "$100000000" fails with
            // nine significant digits.
            if (value != 0 || d != 0)
                ++significant;
            if (significant > 8)
                throw fail();
            value = value * 16 + static_cast<uint64_t>(d);
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            throw fail();
        value = value * 10 + (c - '0');
        // The bound lets "-2147483648" through until the sign is applied, while "2147483648" fails
        // at the range check below; stopping early also keeps long digit strings from overflowing.
        if (value > 2147483648LL)
            throw fail();
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        throw fail();
    return static_cast<int32_t>(value);
}

} // namespace core

/*
 * Checks the conversions between code page 936 bytes and text, as QString or UTF-8, in both
 * directions. Decoding keeps every byte: a byte that starts no character becomes a character of
 * its own in the U+EF00 range (0xFF becomes U+EFFF). Encoding turns such a character back into
 * that byte, so any byte sequence survives a round trip. Characters the code page lacks encode to
 * one '?' each.
 */
#include "core/Cp936.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Builds a QString from raw UTF-16 units, for expected texts that hold kept-byte characters or a
// lone surrogate.
QString text(std::initializer_list<char16_t> units) { return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size())); }

TEST(Cp936, ReadsCharactersAndKeepsEveryOtherByteAsItsOwnCharacter)
{
    struct Case {
        const char* what;
        std::string bytes;
        QString read;
    } cases[] = {
        {"ASCII", "abc 123\r\n", QStringLiteral("abc 123\r\n")},
        {"Chinese", "\xC9\xEE\xDB\xDA", QStringLiteral("深圳")},
        {"the one single byte above ASCII", "A\x80" "B", QStringLiteral("A€B")},
        {"0xFF", "C\xFF" "D", text({u'C', 0xEFFF, u'D'})},
        // A1 A0 is no character; A0 then makes one with the letter after it.
        {"a pair that is no character", "H\xA1\xA0I", text({u'H', 0xEFA1, u'營'})},
        {"a pair that is no character at the end", "H\xA1\xA0", text({u'H', 0xEFA1, 0xEFA0})},
        {"a lead byte at the end", "\xB1", text({0xEFB1})},
        {"a lead byte before a byte that cannot follow it", "\x81" "1 abc", text({0xEF81, u'1', u' ', u'a', u'b', u'c'})},
        {"a lead byte before a line feed", "\x81\n", text({0xEF81, u'\n'})},
        {"0xFF before a character", "\xFF\xC9\xEE", text({0xEFFF, u'深'})},
    };
    // Each case goes through both decoders and both encoders, so a kept byte must also come back
    // out of the text it was decoded to.
    for (const auto& c : cases) {
        EXPECT_EQ(core::cp936ToText(c.bytes), c.read) << c.what;
        EXPECT_EQ(core::cp936ToUtf8(c.bytes), c.read.toStdString()) << c.what;
        EXPECT_EQ(core::textToCp936(c.read), c.bytes) << c.what;
        EXPECT_EQ(core::utf8ToCp936(c.read.toStdString()), c.bytes) << c.what;
    }
}

TEST(Cp936, EveryByteSequenceComesBackUnchanged)
{
    // Every single byte and every pair, then random texts mixing them.
    std::string all;
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, char(a));
        ASSERT_EQ(core::textToCp936(core::cp936ToText(one)), one) << a;
        for (int b = 0; b < 256; ++b) {
            const std::string pair{char(a), char(b)};
            ASSERT_EQ(core::textToCp936(core::cp936ToText(pair)), pair) << a << ' ' << b;
            ASSERT_EQ(core::utf8ToCp936(core::cp936ToUtf8(pair)), pair) << a << ' ' << b;
        }
    }
    // A fixed seed makes any failing round repeat.
    std::mt19937 rng(936);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes)
            c = char(rng() % 3 == 0 ? 0x81 + rng() % 0x7E : rng() % 256);
        ASSERT_EQ(core::textToCp936(core::cp936ToText(bytes)), bytes);
    }
}

TEST(Cp936, TextsThatDifferInBytesStayDifferent)
{
    // Each kept byte maps to a character of its own, so different bytes never decode alike, and a
    // stray byte never reads as '?'.
    EXPECT_NE(core::cp936ToText("a\xFF"), core::cp936ToText("a\xFE"));
    EXPECT_NE(core::cp936ToText("\x81\x31"), core::cp936ToText("\x82\x31"));
    EXPECT_NE(core::cp936ToText("\xFF"), QStringLiteral("?"));
}

TEST(Cp936, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    // One '?' stands for each character, so the emoji, two UTF-16 units or four UTF-8 bytes, gives
    // a single '?'.
    EXPECT_EQ(core::textToCp936(QStringLiteral("Ä😀x")), "??x");
    EXPECT_EQ(core::utf8ToCp936("Ä😀x"), "??x");
    EXPECT_EQ(core::textToCp936(text({0xD800, u'x'})), "?x"); // a lone surrogate
    EXPECT_EQ(core::utf8ToCp936("\xE6\xB7"), "?");           // a cut UTF-8 sequence
    EXPECT_EQ(core::utf8ToCp936("\xFF" "a"), "?a");
}

} // namespace

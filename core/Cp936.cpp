#include "core/Cp936.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace core {
namespace {

constexpr unsigned FirstLead = 0x81;
constexpr unsigned LastLead = 0xFE;

// The code page as two tables, taken once from the system's converter: every byte pair
// it reads as a character, and the way back. Writing is exactly the inverse of reading,
// so whatever was read is written back as the same bytes.
class Tables {
public:
    Tables()
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP936");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot read code page 936");
        single80_ = readOne(cd, "\x80", 1);
        if (single80_)
            fromUnicode_[single80_] = 0x80;
        for (unsigned lead = FirstLead; lead <= LastLead; ++lead) {
            for (unsigned trail = 0; trail <= 0xFF; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const char16_t ch = readOne(cd, pair, 2);
                if (!ch || isRawByte(ch))
                    continue;
                pairs_[(lead - FirstLead) * 256 + trail] = ch;
                if (!fromUnicode_[ch])
                    fromUnicode_[ch] = static_cast<uint16_t>(lead << 8 | trail);
            }
        }
        iconv_close(cd);
    }

    // The character a lead byte and the next byte make, or 0.
    char16_t pair(unsigned char lead, unsigned char trail) const { return pairs_[(lead - FirstLead) * 256 + trail]; }
    char16_t single80() const { return single80_; }
    // The bytes of a character: 0 when the code page lacks it, a value below 0x100 for a
    // single byte, else lead byte << 8 | trail byte.
    uint16_t bytesOf(char16_t ch) const { return fromUnicode_[ch]; }

    static bool isRawByte(char32_t ch) { return ch >= RawByteBase + 0x80 && ch <= RawByteBase + 0xFF; }

private:
    // One BMP character read from exactly these bytes, or 0.
    static char16_t readOne(iconv_t cd, const char* bytes, size_t size)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t out[2] = {};
        char* in = const_cast<char*>(bytes);
        size_t inLeft = size;
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof out;
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
            dstLeft != sizeof out - sizeof(char32_t))
            return 0;
        return out[0] < 0x80 || out[0] > 0xFFFF ? 0 : static_cast<char16_t>(out[0]);
    }

    std::array<char16_t, (LastLead - FirstLead + 1) * 256> pairs_{};
    std::array<uint16_t, 0x10000> fromUnicode_{};
    char16_t single80_ = 0;
};

const Tables& tables()
{
    static const auto t = std::make_unique<Tables>();
    return *t;
}

// Reads code page 936 bytes, handing each character to put.
template <class Put>
void readCp936(std::string_view bytes, Put put)
{
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            put(char16_t(b));
            ++p;
            continue;
        }
        if (b == 0x80 && t.single80()) {
            put(t.single80());
            ++p;
            continue;
        }
        // A lead byte takes the next byte only when the two make a character; otherwise
        // it stands alone and the next byte is read on its own.
        if (b >= FirstLead && b <= LastLead && p + 1 < end) {
            if (const char16_t ch = t.pair(b, p[1])) {
                put(ch);
                p += 2;
                continue;
            }
        }
        put(char16_t(RawByteBase + b));
        ++p;
    }
}

// Appends the code page 936 bytes of one Unicode character.
void writeCp936(char32_t ch, std::string& out)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
        return;
    }
    if (Tables::isRawByte(ch)) {
        out += static_cast<char>(ch - RawByteBase);
        return;
    }
    const uint16_t bytes = ch <= 0xFFFF ? tables().bytesOf(static_cast<char16_t>(ch)) : 0;
    if (bytes == 0) {
        out += '?';
    } else if (bytes < 0x100) {
        out += static_cast<char>(bytes);
    } else {
        out += static_cast<char>(bytes >> 8);
        out += static_cast<char>(bytes & 0xFF);
    }
}

void appendUtf8(char32_t ch, std::string& out)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | ch >> 6);
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ch >> 12);
        out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The next UTF-8 character at p, advancing p; a broken sequence gives U+FFFD for one byte
// (or for the whole sequence when only its end is missing).
char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p;
    size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 1) {
        ++p;
        return b;
    }
    if (n == 0) {
        ++p;
        return 0xFFFD;
    }
    const size_t have = std::min(n, static_cast<size_t>(end - p));
    char32_t ch = b & (0x7F >> n);
    for (size_t i = 1; i < have; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        ch = ch << 6 | (p[i] & 0x3F);
    }
    p += have;
    return have == n ? ch : 0xFFFD;
}

} // namespace

std::string utf8ToCp936(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end)
        writeCp936(nextUtf8(p, end), out);
    return out;
}

std::string textToCp936(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()) * 2);
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        char32_t ch = *p++;
        if (QChar::isHighSurrogate(ch) && p < end && QChar::isLowSurrogate(*p))
            ch = QChar::surrogateToUcs4(static_cast<char16_t>(ch), *p++);
        writeCp936(ch, out);
    }
    return out;
}

std::string cp936ToUtf8(std::string_view cp936)
{
    std::string out;
    out.reserve(cp936.size() + cp936.size() / 2);
    readCp936(cp936, [&](char16_t ch) { appendUtf8(ch, out); });
    return out;
}

QString cp936ToText(std::string_view cp936)
{
    QString out(static_cast<qsizetype>(cp936.size()), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = dst;
    readCp936(cp936, [&](char16_t ch) { *dst++ = ch; });
    out.truncate(dst - begin);
    return out;
}

} // namespace core

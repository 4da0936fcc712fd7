#include "core/Cp936.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace core {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in, calling onBad(out, in, left) for an input sequence the target lacks
    // or the source does not hold; onBad returns how many input bytes to skip.
    template <class OnBad>
    std::string run(std::string_view input, OnBad onBad)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.resize(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (inLeft > 0) {
            size_t r = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            if (r != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                size_t used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: replace and go on past the offending sequence.
            std::string rep;
            size_t skip = onBad(rep, reinterpret_cast<const unsigned char*>(in), inLeft);
            in += skip;
            inLeft -= skip;
            if (dstLeft < rep.size() + 4) {
                size_t used = dst - out.data();
                out.resize(out.size() * 2 + rep.size());
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            for (char c : rep) {
                *dst++ = c;
                --dstLeft;
            }
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t cd_;
};

size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    size_t n = 1;
    if (p[0] >= 0xF0)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC0)
        n = 2;
    if (n > left)
        n = left;
    // A broken sequence is skipped one byte at a time.
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

std::string utf8ToCp936(std::string_view utf8)
{
    thread_local Converter conv("CP936", "UTF-8");
    return conv.run(utf8, [](std::string& rep, const unsigned char* p, size_t left) {
        rep = "?";
        return utf8SequenceLength(p, left);
    });
}

std::string cp936ToUtf8(std::string_view cp936)
{
    thread_local Converter conv("UTF-8", "CP936");
    return conv.run(cp936, [](std::string& rep, const unsigned char* p, size_t left) {
        rep = "\xEF\xBF\xBD";
        return (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2) ? size_t(2) : size_t(1);
    });
}

} // namespace core

#include "core/ResultRows.h"

#include <cstring>

namespace core {
namespace {

uint64_t fingerprint(std::string_view s)
{
    // Length in the top byte, the first seven bytes below: distinct 11-digit numbers that
    // share their first seven digits still fall to the byte comparison.
    uint64_t key = static_cast<uint64_t>(s.size() & 0xFF) << 56;
    size_t n = s.size() < 7 ? s.size() : 7;
    for (size_t i = 0; i < n; ++i)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return key;
}

} // namespace

std::string_view ResultRows::at(size_t row) const
{
    uint64_t begin = offsets_[row];
    uint64_t end = row + 1 < offsets_.size() ? offsets_[row + 1] : bytes_.size();
    return std::string_view(bytes_).substr(begin, end - begin);
}

void ResultRows::append(std::string_view caption)
{
    offsets_.push_back(bytes_.size());
    bytes_.append(caption);
    keys_.push_back(fingerprint(caption));
}

void ResultRows::clear()
{
    bytes_.clear();
    offsets_.clear();
    keys_.clear();
}

size_t ResultRows::findFirst(std::string_view text) const
{
    const uint64_t key = fingerprint(text);
    const size_t n = keys_.size();
    const uint64_t* keys = keys_.data();
    for (size_t i = 0; i < n; ++i) {
        if (keys[i] == key && at(i) == text)
            return i;
    }
    return n;
}

} // namespace core

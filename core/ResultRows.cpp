/*
 * Keeps captions back to back in one string, with a start offset and a hash for each row. An
 * open-addressing index maps each distinct caption to its first row. append and findFirst both
 * hash and probe through slotOf, so a duplicate test costs a few probes rather than a scan of
 * every row.
 */
#include "core/ResultRows.h"

#include <cstring>
#include <stdexcept>

namespace core {
namespace {

constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;

// Alternates right shifts and multiplies so that the low bits, which pick a slot, depend on every
// input bit.
uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

uint64_t ResultRows::hashOf(std::string_view text)
{
    // Seeding with the length keeps "abc" and "abc\0" apart even though the tail is zero-padded.
    // An 11-digit number is one 8-byte chunk plus a 3-byte tail.
    uint64_t h = text.size() * Multiplier;
    const char* p = text.data();
    size_t left = text.size();
    while (left >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = mix(h ^ chunk);
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, p, left);
        h = mix(h ^ chunk ^ Multiplier);
    }
    return mix(h);
}

std::string_view ResultRows::at(size_t row) const
{
    uint64_t begin = offsets_[row];
    uint64_t end = row + 1 < offsets_.size() ? offsets_[row + 1] : bytes_.size();
    return std::string_view(bytes_).substr(begin, end - begin);
}

size_t ResultRows::slotOf(std::string_view text, uint64_t hash) const
{
    // slots_ is 1024 long or a doubling of that, so the mask wraps probes. append keeps it at most
    // half full, so every probe ends at an empty slot.
    const size_t mask = slots_.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    for (;;) {
        const uint32_t entry = slots_[slot];
        if (entry == 0)
            return slot;
        const size_t row = entry - 1;
        if (hashes_[row] == hash && at(row) == text)
            return slot;
        slot = (slot + 1) & mask;
    }
}

void ResultRows::growIndex()
{
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t entry : old) {
        if (entry == 0)
            continue;
        size_t slot = static_cast<size_t>(hashes_[entry - 1]) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = entry;
    }
}

void ResultRows::append(std::string_view caption)
{
    // Slots store row + 1 in 32 bits, so the row count must stay below that range.
    if (offsets_.size() >= UINT32_MAX - 1)
        throw std::length_error("too many result rows");
    // Keep the index at most half full so probes stay short.
    if ((distinct_ + 1) * 2 > slots_.size())
        growIndex();
    const uint64_t hash = hashOf(caption);
    const size_t slot = slotOf(caption, hash);
    offsets_.push_back(bytes_.size());
    bytes_.append(caption);
    hashes_.push_back(hash);
    // A duplicate caption still gets its own row, but the slot keeps the first row's entry and
    // distinct_ does not grow.
    if (slots_[slot] == 0) {
        slots_[slot] = static_cast<uint32_t>(offsets_.size());
        ++distinct_;
    }
}

void ResultRows::clear()
{
    bytes_.clear();
    offsets_.clear();
    hashes_.clear();
    slots_.clear();
    distinct_ = 0;
}

size_t ResultRows::findFirst(std::string_view text) const
{
    // slotOf's mask would wrap below zero on an empty index, so no index means no match.
    if (slots_.empty())
        return size();
    const uint32_t entry = slots_[slotOf(text, hashOf(text))];
    return entry == 0 ? size() : entry - 1;
}

} // namespace core

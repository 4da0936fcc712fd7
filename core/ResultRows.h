#pragma once
// The rows of the result list: one found number per row, in the order found. Held
// compactly so that the duplicate test (a scan for the first equal row) stays cheap with
// hundreds of thousands of rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class ResultRows {
public:
    size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }
    std::string_view at(size_t row) const;
    void append(std::string_view caption);
    void clear();
    // Index of the first row whose caption equals text byte for byte, or size() when none.
    size_t findFirst(std::string_view text) const;

private:
    static uint64_t hashOf(std::string_view text);
    // The slot that holds the first row equal to text, or the empty slot where it would go.
    size_t slotOf(std::string_view text, uint64_t hash) const;
    void growIndex();

    std::string bytes_;              // every caption, back to back
    std::vector<uint64_t> offsets_;  // start of each caption in bytes_ (length: next offset)
    std::vector<uint64_t> hashes_;   // hash of each row's caption, kept for rebuilding the index
    // Open-addressing index over the distinct captions: row + 1 of the first row with that
    // caption, 0 for an empty slot. Rows are only appended, so the first row stays first.
    std::vector<uint32_t> slots_;
    size_t distinct_ = 0;
};

} // namespace core

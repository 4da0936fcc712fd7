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
    std::string bytes_;              // every caption, back to back
    std::vector<uint64_t> offsets_;  // start of each caption in bytes_ (length: next offset)
    std::vector<uint64_t> keys_;     // a cheap fingerprint of each caption, scanned first
};

} // namespace core

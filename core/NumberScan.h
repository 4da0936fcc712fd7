#pragma once
// Picking 11-digit mobile numbers (beginning 13, 15 or 18) out of a page's text lines.
// Bytes of code page 936 text; the ten ASCII digits never occur inside a double-byte
// character, so the scan works on bytes.
#include "core/ResultRows.h"
#include "core/SearchRunState.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Where accepted numbers go: the result list behind the main window's list view.
class NumberSink {
public:
    virtual ~NumberSink() = default;
    // The duplicate switch, read anew for every candidate.
    virtual bool dedupeOn() = 0;
    virtual const ResultRows& rows() const = 0;
    // Appends one row at the end (and shows it).
    virtual void appendRow(std::string_view number) = 0;
    // FoundCount after an append (status panel 5).
    virtual void foundCountChanged(int32_t foundCount) = 0;
};

// The scan of one page: per line three passes over the prefixes in order, the working
// text cut to the 255 bytes from the first occurrence found, candidates of exactly 11
// digits reported in order.
void ScanMobileNumbers(const std::vector<std::string>& lines, const std::string& prefix1,
                       const std::string& prefix2, const std::string& prefix3,
                       const std::function<void(std::string_view)>& onCandidate);

// The whole step over state.PageLines with state's prefixes: scan, duplicate test against
// the sink's rows when the switch is on, append, FoundCount.
void ExtractMobileNumbers(SearchRunState& state, NumberSink& sink);

} // namespace core

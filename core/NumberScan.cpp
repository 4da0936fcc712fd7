/*
 * Finds 11-digit numbers that begin at one of three prefixes in a page's lines, and adds those not
 * already among the result rows to the sink. ScanMobileNumbers cuts each line down to what follows
 * the last match's digit run, so each later search on that line looks only further on.
 * ExtractMobileNumbers passes each candidate through the rows' duplicate lookup, then appends it
 * and reports the new found count.
 */
#include "core/NumberScan.h"

namespace core {
namespace {

// A match keeps at most this many bytes of the line, counted from the prefix on.
constexpr size_t WindowBytes = 255;
constexpr size_t NumberDigits = 11;
constexpr int Passes = 3;

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

} // namespace

void ScanMobileNumbers(const std::vector<std::string>& lines, const std::string& prefix1, const std::string& prefix2,
                       const std::string& prefix3, const std::function<void(std::string_view)>& onCandidate)
{
    const std::string_view prefixes[] = {prefix1, prefix2, prefix3};
    const size_t lineCount = lines.size();
    for (size_t i = 0; i < lineCount; ++i) {
        std::string_view work = lines[i];
        // Each inner step reports at most one number, so a line yields at most nine.
        for (int pass = 0; pass < Passes; ++pass) {
            for (std::string_view prefix : prefixes) {
                // An empty prefix occurs nowhere (it would otherwise match at every position).
                if (prefix.empty())
                    continue;
                const size_t at = work.find(prefix);
                if (at == std::string_view::npos)
                    continue;
                // The candidate starts at the prefix, so the prefix's own bytes count among its
                // digits. Example: in "tel 13800138000 x" with prefix "138", work becomes
                // "13800138000 x", the run is 11 and the number is reported; work is then " x".
                work = work.substr(at, WindowBytes);
                size_t run = 0;
                while (run < work.size() && isDigit(work[run]))
                    ++run;
                const std::string_view candidate = work.substr(0, run);
                work.remove_prefix(run);
                // A run of any other length is dropped, but its digits are still consumed.
                if (candidate.size() == NumberDigits)
                    onCandidate(candidate);
            }
        }
    }
}

void ExtractMobileNumbers(SearchRunState& state, NumberSink& sink)
{
    if (state.PageLines.empty())
        return;
    ScanMobileNumbers(state.PageLines, state.Prefix1, state.Prefix2, state.Prefix3, [&](std::string_view number) {
        // Cleared for each candidate, so the flag left by the previous number never holds this one
        // back.
        state.DuplicateFound = false;
        if (sink.dedupeOn()) {
            // The first equal row, found through the rows' index; DedupeIndex ends where a
            // row-by-row scan would: one past the equal row, or at the row count.
            const ResultRows& rows = sink.rows();
            const size_t first = rows.findFirst(number);
            state.DuplicateFound = first < rows.size();
            state.DedupeIndex = static_cast<int32_t>(state.DuplicateFound ? first + 1 : rows.size());
        }
        if (!state.DuplicateFound) {
            sink.appendRow(number);
            ++state.FoundCount;
            sink.foundCountChanged(state.FoundCount);
        }
    });
}

} // namespace core

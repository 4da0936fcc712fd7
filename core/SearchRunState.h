#pragma once
// The state a search run's steps hand to one another. One instance lives in the main
// window for the whole program; a run's start overwrites what it needs, nothing resets it.
#include <cstdint>
#include <string>
#include <vector>

namespace core {

struct SearchRunState {
    // Index of the next keyword line; while a keyword is searched, its one-based line.
    int32_t KeywordIndex = 0;
    // Fixed part of the page address for the keyword in progress (prefix, keyword, page parameter).
    std::string UrlStem;
    // Page value and suffix of the page address.
    std::string UrlTail;
    // Address handed to the browser; between taking a keyword and its first address, the
    // encoded keyword.
    std::string PageUrl;
    // Counter the next page value is computed from; one past the page in flight.
    int32_t PageCounter = 0;
    bool HasNextPage = false;
    bool StopRequested = false;
    int32_t PageLimit = 0;
    // Lines of the current page (code page 936) handed to number extraction.
    std::vector<std::string> PageLines;
    std::string Prefix1, Prefix2, Prefix3;
    int32_t FoundCount = 0;
    bool DuplicateFound = false;
    int32_t DedupeIndex = 0;
    // Poll ticks spent waiting for the document-complete flag; a run's start keeps it.
    int32_t WaitTicks = 0;
    // The watchdog's view of PageCounter at its previous tick.
    int32_t LastPageCounter = 0;
};

} // namespace core

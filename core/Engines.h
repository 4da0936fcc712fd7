#pragma once
// The ten search engines: how each is chosen from the engine box's text, how a keyword
// enters its query address, how page addresses are formed, how a page shows that a
// further page exists, and how many pages one keyword gets at most.
// All texts are code page 936 bytes.
#include "core/SearchRunState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

enum class KeywordEncoding { Form, Raw, Utf8Percent };
enum class PageValueFormula { C, TenC, TenCPlusOne };
enum class LimitQuantity { C, TenC };
enum class PageSuffix { FirstPage, Later };

// Sogou's partner identifier, sent in its page parameter.
inline constexpr int32_t SogouPartnerId = 30010081;

struct Engine {
    const char* name;        // for tests and messages only
    std::string selector;    // home address, as it stands in the engine box
    std::string queryHost;   // scheme and host, no trailing slash
    std::string queryPath;   // ends with the keyword's query key
    KeywordEncoding encoding;
    std::string pageParameter;
    PageValueFormula pageValue;
    int32_t firstCounter;
    std::string firstPageSuffix;
    std::string laterSuffix;
    int32_t pageLimit;
    LimitQuantity limitQuantity;
    int index;               // 1..10, the row of the table
};

// The ten rows, in table order: Sogou, Yahoo China, Baidu, Google, Gougou, Soso, Youdao,
// Live Search, Zhongsou, 114 search.
const std::vector<Engine>& EngineTable();
// The four selectors listed in the engine box: Baidu, Yahoo China, Google, Soso.
std::vector<std::string> EngineBoxItems();
// The engine box's text at start: Baidu's selector.
std::string DefaultEngineSelector();

// The row whose selector equals text byte for byte, or nullptr.
const Engine* FindEngine(const std::string& text);

std::string PercentEncode(const std::string& bytes);
// Trimmed (bytes <= 32 at both ends), then encoded as the engine says; form encoding
// when engine is nullptr.
std::string EncodeKeyword(const Engine* engine, const std::string& line);
// UrlStem := query host + path + encoded keyword + page parameter; unchanged without engine.
void BuildUrlStem(const Engine* engine, const std::string& encodedKeyword, std::string& UrlStem);
// True when any line passes the engine's next-page test; false without engine.
bool TestNextPage(const Engine* engine, const std::vector<std::string>& lines);
bool TestNextPageLine(const Engine& engine, const std::string& line);
// PageLimit := the engine's limit; true when the limit quantity from PageCounter reaches it.
// Without engine: PageLimit unchanged, false.
bool ApplyPageLimit(const Engine* engine, int32_t PageCounter, int32_t& PageLimit);
// The page value for counter c, in decimal.
std::string PageValue(const Engine& engine, int32_t c);
// For a found engine: UrlTail := page value + suffix, PageUrl := UrlStem + UrlTail.
// In every case PageCounter += 1.
void BuildPageUrl(const Engine* engine, PageSuffix suffix, SearchRunState& state);

} // namespace core

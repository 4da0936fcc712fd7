/*
 * Tests the table of search engines and the steps that turn a keyword line into result page
 * addresses. A code page 936 line is trimmed and encoded per engine, the engine and encoded
 * keyword give a stem, and each page address is that stem plus a tail made from the page counter,
 * which each build advances by one. RunSim replays the order a run takes: the first keyword starts
 * the counter at the engine's firstCounter and takes the first-page suffix, while later keywords
 * start at 0. Each engine's next-page markers and the page limit that ends a keyword are checked
 * as well.
 */
#include "core/Cp936.h"
#include "core/Engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using core::Engine;
using core::PageSuffix;

// The keyword functions take code page 936 bytes, so the UTF-8 literals here are converted first;
// Youdao's expected addresses hold these bytes raw.
std::string gbk(const char* utf8) { return core::utf8ToCp936(utf8); }

// Throws rather than returning null, so a misspelled name fails the test instead of standing for
// "no engine".
const Engine& engineNamed(const std::string& name)
{
    for (const Engine& e : core::EngineTable())
        if (name == e.name)
            return e;
    throw std::runtime_error("no engine " + name);
}

// A run's address steps as the start command and result page processing take them.
struct RunSim {
    const Engine* engine;
    // PageUrl, UrlStem, UrlTail and PageCounter carry over between the calls as they do in one
    // run.
    core::SearchRunState state;

    // The encoded keyword goes into PageUrl before the stem is built from it; with no engine
    // nothing replaces it, so PageUrl keeps the bare encoded keyword.
    void takeFirstKeyword(const std::string& line)
    {
        state.PageUrl = core::EncodeKeyword(engine, line);
        core::BuildUrlStem(engine, state.PageUrl, state.UrlStem);
        // Without an engine the counter is left as it was.
        if (engine)
            state.PageCounter = engine->firstCounter;
        core::BuildPageUrl(engine, PageSuffix::FirstPage, state);
    }
    void nextPage() { core::BuildPageUrl(engine, PageSuffix::Later, state); }
    // Resets the counter to 0 and takes the Later suffix even for the keyword's first page, so an
    // engine whose firstCounter is 1 starts later keywords a page lower: Soso's tails run "1", "2"
    // for the first keyword but "0", "1" for later ones.
    void takeLaterKeyword(const std::string& line)
    {
        state.PageCounter = 0;
        state.PageUrl = core::EncodeKeyword(engine, line);
        core::BuildUrlStem(engine, state.PageUrl, state.UrlStem);
        core::BuildPageUrl(engine, PageSuffix::Later, state);
    }
};

TEST(EngineTable, SelectorsAndHostsAreDistinctPlainAddresses)
{
    const auto& table = core::EngineTable();
    // Ten engines, numbered from 1 in table order; the stems append paths that start with '/',
    // which is why no address may end with one.
    ASSERT_EQ(table.size(), 10u);
    std::set<std::string> selectors;
    for (size_t i = 0; i < table.size(); ++i) {
        const Engine& e = table[i];
        EXPECT_EQ(e.index, static_cast<int>(i + 1)) << e.name;
        for (const std::string& address : {e.selector, e.queryHost}) {
            EXPECT_EQ(address.rfind("http://", 0), 0u) << e.name;
            EXPECT_NE(address.back(), '/') << e.name;
        }
        selectors.insert(e.selector);
        // Only these three query a host other than their selector.
        const bool ownHost = e.index == 5 || e.index == 8 || e.index == 9; // Gougou, Live Search, Zhongsou
        EXPECT_EQ(e.queryHost != e.selector, ownHost) << e.name;
    }
    EXPECT_EQ(selectors.size(), 10u);

    // The engine box lists these four selectors in this order, and the default is the first of
    // them.
    const std::vector<std::string> box = {engineNamed("Baidu").selector, engineNamed("Yahoo China").selector,
                                          engineNamed("Google").selector, engineNamed("Soso").selector};
    EXPECT_EQ(core::EngineBoxItems(), box);
    EXPECT_EQ(core::DefaultEngineSelector(), box[0]);
}

// FindEngine compares the whole string: no trimming, no case folding, no trailing slash, and a
// prefix does not match.
TEST(EngineTable, FindEngineWantsTheSelectorExactly)
{
    EXPECT_EQ(core::FindEngine(""), nullptr);
    for (const Engine& e : core::EngineTable()) {
        EXPECT_EQ(core::FindEngine(e.selector), &e);
        std::string upper = e.selector;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        std::string firstUpper = e.selector;
        firstUpper[7] = static_cast<char>(std::toupper(static_cast<unsigned char>(firstUpper[7])));
        for (const std::string& text : {e.selector + "/", " " + e.selector, e.selector + " ", upper, firstUpper,
                                        e.selector.substr(0, e.selector.size() - 1)})
            EXPECT_EQ(core::FindEngine(text), nullptr) << "'" << text << "'";
    }
}

struct EncodingCase {
    const char* engine; // nullptr: no engine
    const char* line;   // UTF-8, converted to code page 936
    std::string expected;
};

// In the form encoding, spaces become '+', letters and digits stay, and every other byte, even
// '-', '_', '.', '*' and '~', is percent-encoded; with no engine the same encoding applies. Youdao
// takes the bytes raw, and Live Search percent-encodes the line's UTF-8, letters included, with
// spaces as %20. Outer whitespace is trimmed but inner whitespace is kept: "a\tb  c" gives
// "a%09b++c".
TEST(EncodeKeyword, EachEncodingOfTheTrimmedLine)
{
    const EncodingCase cases[] = {
        {"Baidu", "深圳 机械 手机:", "%C9%EE%DB%DA+%BB%FA%D0%B5+%CA%D6%BB%FA%3A"},
        {"Baidu", " \t深圳 机械 手机:\r\n", "%C9%EE%DB%DA+%BB%FA%D0%B5+%CA%D6%BB%FA%3A"},
        {"Sogou", "Az09 a-b_c.d*~/", "Az09+a%2Db%5Fc%2Ed%2A%7E%2F"},
        {"Soso", "a\tb  c", "a%09b++c"},
        {nullptr, "深圳 机械 手机:", "%C9%EE%DB%DA+%BB%FA%D0%B5+%CA%D6%BB%FA%3A"},
        {nullptr, "x+y", "x%2By"},
        {"Youdao", "  深圳 机械 ", gbk("深圳 机械")},
        {"Live Search", "深圳", "%E6%B7%B1%E5%9C%B3"},
        {"Live Search", "abc 123", "%61%62%63%20%31%32%33"},
        {"Live Search", " abc 123 ", "%61%62%63%20%31%32%33"},
    };
    for (const auto& c : cases) {
        const Engine* engine = c.engine ? &engineNamed(c.engine) : nullptr;
        EXPECT_EQ(core::EncodeKeyword(engine, gbk(c.line)), c.expected) << (c.engine ? c.engine : "none") << ": " << c.line;
    }
}

TEST(EncodeKeyword, EmptyAndBlankLinesEncodeToNothing)
{
    // The last line is the four bytes 0x01, 0x1F and two spaces, so control bytes trim away as
    // spaces do.
    const std::string blankLines[] = {"", " ", "  \t \r\n", std::string("\x01\x1F \x20", 4)};
    std::vector<const Engine*> engines = {nullptr};
    for (const Engine& e : core::EngineTable())
        engines.push_back(&e);
    for (const Engine* engine : engines)
        for (const std::string& line : blankLines)
            EXPECT_EQ(core::EncodeKeyword(engine, line), "") << (engine ? engine->name : "none");

    // Nothing then stands between the query key and the page parameter.
    RunSim run{&engineNamed("Baidu"), {}};
    run.takeFirstKeyword("   ");
    EXPECT_EQ(run.state.PageUrl, run.engine->queryHost + "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=&pn=0&cl=3");
}

TEST(PercentEncode, EveryByteUpperCaseHex)
{
    EXPECT_EQ(core::PercentEncode(""), "");
    // Every byte, letters included, becomes %XX in upper-case hex; the explicit length 8 keeps the
    // embedded NUL.
    EXPECT_EQ(core::PercentEncode(std::string("\x00\x0A z~\x7F\x80\xFF", 8)), "%00%0A%20%7A%7E%7F%80%FF");
}

struct AddressCase {
    const char* engine;
    std::string firstStem; // after the query host, for the run's first keyword
    std::string laterStem; // for a later keyword
    // Index 0 is the keyword's first page, index 1 the page nextPage builds after it.
    const char* firstTails[2];
    const char* laterTails[2];
};

TEST(PageAddresses, FirstAndLaterKeywordsOfEveryEngine)
{
    const std::string k1 = "%C9%EE%DB%DA+%BB%FA%D0%B5+%CA%D6%BB%FA%3A"; // 深圳 机械 手机:
    const std::string k2 = "%CA%D6%BB%FA+138";                         // 手机 138
    const std::string sogouPage = "&pid=" + std::to_string(core::SogouPartnerId) + "&page=";
    const std::string baiduPath = "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";
    const std::string googlePage = "&hl=zh-CN&lr=lang_zh-CN|lang_zh-TW&newwindow=1&start=";
    const std::string sosoPage = "&lr=&sc=web&ch=w.p&filter=1&num=10&gid=&cin=&site=&pg=";
    const std::string path114 = "/search_web.html?id=1&fm=index&bt=s&st=web&kw=";
    const std::string liveK1 = "%E6%B7%B1%E5%9C%B3%20%E6%9C%BA%E6%A2%B0%20%E6%89%8B%E6%9C%BA%3A";
    const std::string liveK2 = "%E6%89%8B%E6%9C%BA%20%31%33%38";
// The tail after Sogou's page number, shared by its four expected pages.
#define SOGOU_SUFFIX "&duppid=1&p=40040100&dp=1&w=01019900&dr=1"
    // Page values follow the counter, ten per page for some engines; Live Search adds one (1, 11).
    // Gougou's first page of the run's first keyword alone carries "&f=1&t=-1", because only the
    // FirstPage suffix gives it.
    const AddressCase cases[] = {
        {"Sogou", "/web?query=" + k1 + sogouPage, "/web?query=" + k2 + sogouPage,
         {"0" SOGOU_SUFFIX, "1" SOGOU_SUFFIX}, {"0" SOGOU_SUFFIX, "1" SOGOU_SUFFIX}},
        {"Yahoo China", "/s?p=" + k1 + "&pid=hp&v=web&b=", "/s?p=" + k2 + "&pid=hp&v=web&b=", {"0", "10"}, {"0", "10"}},
        {"Baidu", baiduPath + k1 + "&pn=", baiduPath + k2 + "&pn=", {"0&cl=3", "10&cl=3"}, {"0&cl=3", "10&cl=3"}},
        {"Google", "/search?q=" + k1 + googlePage, "/search?q=" + k2 + googlePage, {"0&sa=N", "10&sa=N"},
         {"0&sa=N", "10&sa=N"}},
        {"Gougou", "/bfs?search=" + k1 + "&page=", "/bfs?search=" + k2 + "&page=",
         {"1&id=10000001&f=1&t=-1", "2&id=10000001&restype=-1"},
         {"0&id=10000001&restype=-1", "1&id=10000001&restype=-1"}},
        {"Soso", "/q?w=" + k1 + sosoPage, "/q?w=" + k2 + sosoPage, {"1", "2"}, {"0", "1"}},
        {"Youdao", "/search?q=" + gbk("深圳 机械 手机:") + "&start=", "/search?q=" + gbk("手机 138") + "&start=",
         {"0&keyfrom=web.page", "10&keyfrom=web.page"}, {"0&keyfrom=web.page", "10&keyfrom=web.page"}},
        {"Live Search", "/results.aspx?q=" + liveK1 + "&first=", "/results.aspx?q=" + liveK2 + "&first=",
         {"1&FORM=PERE", "11&FORM=PERE"}, {"1&FORM=PERE", "11&FORM=PERE"}},
        {"Zhongsou", "/p?w=" + k1 + "&b=", "/p?w=" + k2 + "&b=", {"1&n=0&pt=1&dt=1", "2&n=0&pt=1&dt=1"},
         {"0&n=0&pt=1&dt=1", "1&n=0&pt=1&dt=1"}},
        {"114 search", path114 + k1 + "&start=", path114 + k2 + "&start=", {"0", "10"}, {"0", "10"}},
    };
#undef SOGOU_SUFFIX
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        RunSim run{&engineNamed(c.engine), {}};
        const std::string& host = run.engine->queryHost;
        run.takeFirstKeyword(gbk("深圳 机械 手机:"));
        EXPECT_EQ(run.state.UrlStem, host + c.firstStem);
        EXPECT_EQ(run.state.UrlTail, c.firstTails[0]);
        EXPECT_EQ(run.state.PageUrl, host + c.firstStem + c.firstTails[0]);
        run.nextPage();
        EXPECT_EQ(run.state.PageUrl, host + c.firstStem + c.firstTails[1]);
        // Two builds move the counter two past where the keyword started it.
        EXPECT_EQ(run.state.PageCounter, run.engine->firstCounter + 2);

        // The spaces around the later keyword are trimmed before encoding.
        run.takeLaterKeyword(gbk(" 手机 138 "));
        EXPECT_EQ(run.state.PageUrl, host + c.laterStem + c.laterTails[0]);
        run.nextPage();
        EXPECT_EQ(run.state.UrlTail, c.laterTails[1]);
        EXPECT_EQ(run.state.PageUrl, host + c.laterStem + c.laterTails[1]);
        // A later keyword starts from 0, so its two pages leave the counter at 2.
        EXPECT_EQ(run.state.PageCounter, 2);
    }
}

TEST(PageAddresses, AChangedEngineKeepsTheStemUntilTheNextKeyword)
{
    RunSim run{&engineNamed("Baidu"), {}};
    run.takeFirstKeyword("abc");
    const std::string baiduStem = run.state.UrlStem;
    // Changing the engine does not rebuild the stem: the next page joins Baidu's stem to Google's
    // tail, page value 10 from counter 1.
    run.engine = &engineNamed("Google");
    run.nextPage();
    EXPECT_EQ(run.state.PageUrl, baiduStem + "10&sa=N");
    // The next keyword rebuilds the stem for the engine now chosen.
    run.takeLaterKeyword("abc");
    EXPECT_EQ(run.state.PageUrl, run.engine->queryHost +
                                     "/search?q=abc&hl=zh-CN&lr=lang_zh-CN|lang_zh-TW&newwindow=1&start=0&sa=N");
}

TEST(PageAddresses, NoEngineLeavesTheAddressAloneButCountsThePage)
{
    core::SearchRunState s;
    s.UrlStem = "stem";
    s.UrlTail = "tail";
    s.PageUrl = "old";
    s.PageCounter = 4;
    // Without an engine, stem, tail and address stay as they were, yet each BuildPageUrl still
    // counts: 4 becomes 6 after two calls.
    core::BuildUrlStem(nullptr, "kw", s.UrlStem);
    EXPECT_EQ(s.UrlStem, "stem");
    core::BuildPageUrl(nullptr, PageSuffix::FirstPage, s);
    core::BuildPageUrl(nullptr, PageSuffix::Later, s);
    EXPECT_EQ(s.UrlStem, "stem");
    EXPECT_EQ(s.UrlTail, "tail");
    EXPECT_EQ(s.PageUrl, "old");
    EXPECT_EQ(s.PageCounter, 6);

    s.PageLimit = 123;
    // Without an engine no limit ends a keyword, however large the counter, PageLimit keeps its
    // value, and no line passes the next-page test, not even one that passes Baidu's.
    EXPECT_FALSE(core::ApplyPageLimit(nullptr, 100000, s.PageLimit));
    EXPECT_EQ(s.PageLimit, 123);
    EXPECT_FALSE(core::TestNextPage(nullptr, {gbk("下一页"), gbk("1 [2] 下一页>>")}));

    // The start command hands the form-encoded keyword to the browser.
    RunSim run{nullptr, {}};
    run.state.PageUrl = "x";
    run.takeFirstKeyword(gbk(" 深圳 a "));
    EXPECT_EQ(run.state.PageUrl, "%C9%EE%DB%DA+a");
    EXPECT_EQ(run.state.PageCounter, 1);
}

struct LineCase {
    const char* engine;
    const char* line; // UTF-8, converted to code page 936
    bool passes;
};

// Markers are matched on code page bytes, so positions count bytes and each Chinese character
// takes two: Sogou accepts the "1" at byte 3, whether two spaces or one Chinese character come
// before it.
TEST(NextPageTest, EachEnginesMarkersCountedInBytes)
{
    const LineCase cases[] = {
        {"Sogou", "<<上一页 [1] 2 3 下一页>>", true},
        {"Sogou", "第1页 [2] 3 下一页>>", true}, // one Chinese character: "1" at byte 3
        {"Sogou", "  1 [2] 3 下一页>>", true},
        {"Sogou", "   1 [2] 3 下一页>>", false}, // "1" at byte 4
        {"Sogou", "上一1 [2] 下一页>>", false},
        {"Sogou", " <<上一页 [2] 下一页>>", false},
        {"Sogou", "<<上一页 1] 2 下一页>>", false},
        {"Sogou", "<<上一页 [1 2 下一页>>", false},
        {"Sogou", "<<上一页 [1] 2 下一页>", false},
        {"Yahoo China", "<上一页 1 2 3 下一页>相关搜索", true},
        {"Yahoo China", "1 2 3 下一页>相关搜索", true},
        {"Yahoo China", "<<上一页 1 2 3 下一页>相关搜索", false},
        {"Yahoo China", " 1 2 3 下一页>相关搜索", false},
        {"Yahoo China", "1 2 3 下一页> 相关搜索", false},
        {"Baidu", "上一页 [1] 2 下一页", true},
        {"Baidu", "1 [2] 3 下一页", true},
        {"Baidu", "[1] 2 3 下一页", false}, // "1" not at byte 1
        {"Baidu", " 1 [2] 3 下一页", false},
        {"Baidu", "1 2 3 下一页", false},
        {"Baidu", "上一页 [1] 2 下一", false},
        {"Google", "abc下一页abc", true},
        {"Google", "下一", false},
        {"Gougou", "[2] 下一页", true},
        {"Gougou", "[2]下一页", false},
        {"Gougou", "[2]  下一页", false},
        {"Soso", "1 2 3 下一页> ", true},
        {"Soso", "1 2 3 下一页>", false}, // ends with the marker
        {"Soso", "1 2 3下一页> 4", false},
        {"Youdao", "下一页", true},
        {"Youdao", "下页", false},
        {"Live Search", "1 2 下一页", true},
        {"Live Search", "Next", false},
        {"Zhongsou", "[9] 下一页 尾页", true},
        {"Zhongsou", "下一页", false},
        {"114 search", "下一页", true},
        {"114 search", "", false},
    };
    for (const auto& c : cases) {
        const Engine& e = engineNamed(c.engine);
        EXPECT_EQ(core::TestNextPageLine(e, gbk(c.line)), c.passes) << c.engine << ": '" << c.line << "'";
    }
}

TEST(NextPageTest, OnePassingLineOfThePageIsEnough)
{
    const Engine* baidu = &engineNamed("Baidu");
    // An empty page has no passing line.
    EXPECT_FALSE(core::TestNextPage(baidu, {}));
    EXPECT_FALSE(core::TestNextPage(baidu, {gbk("结果"), gbk("[1] 2 下一页"), ""}));
    // The third line passes on its own, and that is enough for the whole page.
    EXPECT_TRUE(core::TestNextPage(baidu, {gbk("结果"), gbk("[1] 2 下一页"), gbk("1 [2] 下一页"), ""}));
}

struct LimitCase {
    const char* engine;
    int first, last, step;           // page values of the run's first keyword
    int laterFirst, laterLast;       // of a later keyword, same step
    int32_t limit;
};

// Builds pages as a run does, the first with the FirstPage suffix and the rest with Later, until
// ApplyPageLimit reports the limit, and gives each page value; std::stoi reads the tail only up to
// its first '&'. The guard stops the loop should the limit never be reached.
std::vector<int> pagesUntilLimit(const Engine& e, int32_t startCounter)
{
    core::SearchRunState s;
    s.PageCounter = startCounter;
    std::vector<int> values;
    bool first = true;
    for (int guard = 0; guard < 10000; ++guard) {
        core::BuildPageUrl(&e, first ? PageSuffix::FirstPage : PageSuffix::Later, s);
        first = false;
        values.push_back(std::stoi(s.UrlTail));
        // Every page shows a next-page marker; only the limit ends the keyword.
        bool hasNextPage = true;
        if (core::ApplyPageLimit(&e, s.PageCounter, s.PageLimit))
            hasNextPage = false;
        // ApplyPageLimit writes the engine's limit into PageLimit whether or not it ends the
        // keyword.
        EXPECT_EQ(s.PageLimit, e.pageLimit);
        if (!hasNextPage)
            break;
    }
    return values;
}

// Values from first to last, both included, step apart.
std::vector<int> sequence(int first, int last, int step)
{
    std::vector<int> v;
    for (int x = first; x <= last; x += step)
        v.push_back(x);
    return v;
}

TEST(PageLimit, OverridesTheTestAtEachEnginesLastPage)
{
    // Some limits count the counter times ten, others the counter itself. Sogou's 990 ends at page
    // value 98, after which the counter is 99, so 990; Youdao's 49 ends at value 480, counter 49;
    // Gougou's 76 ends at value 75, counter 76, whether the keyword started at 1 or at 0.
    const LimitCase cases[] = {
        {"Sogou", 0, 98, 1, 0, 98, 990},        {"Yahoo China", 0, 980, 10, 0, 980, 990},
        {"Baidu", 0, 740, 10, 0, 740, 750},     {"Google", 0, 740, 10, 0, 740, 750},
        {"Gougou", 1, 75, 1, 0, 75, 76},        {"Soso", 1, 59, 1, 0, 59, 60},
        {"Youdao", 0, 480, 10, 0, 480, 49},     {"Live Search", 1, 981, 10, 1, 981, 99},
        {"Zhongsou", 1, 99, 1, 0, 99, 100},     {"114 search", 0, 980, 10, 0, 980, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const Engine& e = engineNamed(c.engine);
        EXPECT_EQ(e.pageLimit, c.limit);
        EXPECT_EQ(pagesUntilLimit(e, e.firstCounter), sequence(c.first, c.last, c.step));
        // A later keyword starts at counter 0 and still stops on the same last page; only Gougou,
        // Soso and Zhongsou then start one page value lower.
        EXPECT_EQ(pagesUntilLimit(e, 0), sequence(c.laterFirst, c.laterLast, c.step));
    }

    // Baidu's page 740 is processed at counter 75: quantity 750 reaches the limit.
    int32_t limit = 0;
    // At counter 74 the quantity is 740, under 750; the call also stores the engine's limit in its
    // out parameter.
    EXPECT_FALSE(core::ApplyPageLimit(&engineNamed("Baidu"), 74, limit));
    EXPECT_TRUE(core::ApplyPageLimit(&engineNamed("Baidu"), 75, limit));
    EXPECT_EQ(limit, 750);
    // Ten times a huge counter must not wrap round below the limit.
    EXPECT_TRUE(core::ApplyPageLimit(&engineNamed("Sogou"), INT32_MAX, limit));
}

} // namespace

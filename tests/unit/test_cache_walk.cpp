// The cleaner's two routines over fakes in the browser layer's own shape: a cache that is
// probed and read entry by entry, a buffer source that can run dry, and a history object
// whose references are counted.
#include "core/UrlCacheWalk.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using core::UrlCacheEntryInfo;

// Buffers from the heap, counted; the n-th allocation (1-based) can be made to fail.
class FakeBuffers : public core::EntryBufferAllocator {
public:
    // Allocation number that returns null. Because allocations is incremented before the
    // comparison, the first comparison is against 1, so the default 0 never matches and nothing
    // fails.
    int failAt = 0;
    int allocations = 0;
    int maxLive = 0;
    std::vector<std::uint32_t> sizes; // of every buffer handed out, in order
    // Maps each block handed out and not yet released to its size. FakeCache::read checks every
    // buffer it is given against this map, and the tests expect it to be empty once a walk ends,
    // which shows every buffer was freed.
    std::map<void*, std::size_t> live;

    void* allocate(std::size_t size) override
    {
        // Counting comes before the failure check, so a failed allocation still uses up its
        // number. With failAt = 2, the second call returns null and leaves no trace in sizes or
        // live.
        ++allocations;
        if (allocations == failAt)
            return nullptr;
        void* block = ::operator new(size);
        live[block] = size;
        sizes.push_back(static_cast<std::uint32_t>(size));
        // Peak number of buffers alive at once; the walk test requires it to stay at 1 or below.
        maxLive = std::max(maxLive, int(live.size()));
        return block;
    }
    void release(void* buffer) override
    {
        // A pointer that was never handed out, or was already released, is reported and not passed
        // to operator delete.
        auto it = live.find(buffer);
        if (it == live.end()) {
            ADD_FAILURE() << "released a buffer that was not handed out";
            return;
        }
        live.erase(it);
        ::operator delete(buffer);
    }
};

// A deleted entry is marked absent rather than erased, so indexes into FakeCache::entries,
// including the enumeration cursor, keep pointing at the same entries.
struct FakeEntry {
    std::string url;
    bool deleteFails = false;
    std::size_t growsAfterProbe = 0; // bytes the address gains right after a probe reports it
    bool present = true;
};

// A cache that behaves as the layer promises: a probe with a null buffer reports the size
// and opens nothing; a read needs a buffer of at least that size, handed out by buffers.
class FakeCache : public core::UrlCacheApi {
public:
    // Keeps a reference to buffers, so the FakeBuffers must outlive the cache.
    explicit FakeCache(FakeBuffers& buffers) : buffers_(buffers) {}

    std::vector<FakeEntry> entries;
    std::vector<std::string> deleted; // addresses asked for, in order
    std::vector<std::uint32_t> probed; // sizes the probes reported (0: none)
    int probes = 0;
    int reads = 0;
    int closes = 0;
    int opened = 0;

    static std::uint32_t need(const FakeEntry& e) { return sizeof(UrlCacheEntryInfo) + e.url.size() + 1; }
    // Counts every cache operation the walk can make; the history test expects 0 when the walk
    // must not start. Opens are left out because an open only happens inside a successful read.
    int calls() const { return probes + reads + closes + int(deleted.size()); }
    std::vector<std::string> remaining() const
    {
        std::vector<std::string> urls;
        for (const auto& e : entries)
            if (e.present)
                urls.push_back(e.url);
        return urls;
    }

    // A null entry makes this a probe at the first present entry, which returns no handle and
    // opens nothing. Otherwise it reads that entry and, only if the read succeeds, marks the
    // enumeration open and returns itself as the handle. So a failed first read leaves nothing to
    // close.
    core::UrlCacheHandle FindFirstUrlCacheEntryA(const char* pattern, UrlCacheEntryInfo* entry,
                                                 std::uint32_t* size) override
    {
        EXPECT_EQ(pattern, nullptr);
        if (!entry) {
            probe(0, size);
            return nullptr;
        }
        if (!read(0, entry, size))
            return nullptr;
        ++opened;
        open_ = true;
        return this;
    }

    // Continues from cursor_, which a successful read sets to one past the entry it returned. A
    // probe always returns false; its only result is the size it writes.
    bool FindNextUrlCacheEntryA(core::UrlCacheHandle handle, UrlCacheEntryInfo* entry, std::uint32_t* size) override
    {
        EXPECT_TRUE(handle == this && open_) << "next entry asked of an enumeration that is not open";
        if (!entry) {
            probe(cursor_, size);
            return false;
        }
        return read(cursor_, entry, size);
    }

    // Every address asked for is recorded, even one that matches nothing or whose delete fails.
    // Only the first present entry with that address is removed, and false is returned when no
    // entry matches or the entry is set to fail.
    bool DeleteUrlCacheEntry(const char* url) override
    {
        deleted.push_back(url);
        for (auto& e : entries)
            if (e.present && e.url == url) {
                if (e.deleteFails)
                    return false;
                e.present = false;
                return true;
            }
        return false;
    }

    // Checks that the handle is this cache and that the enumeration is still open, so a second
    // close is reported.
    bool FindCloseUrlCache(core::UrlCacheHandle handle) override
    {
        EXPECT_TRUE(handle == this && open_) << "closed an enumeration that is not open";
        ++closes;
        open_ = false;
        return true;
    }

private:
    // Returns entries.size() when no present entry remains at or after from.
    std::size_t nextPresent(std::size_t from) const
    {
        while (from < entries.size() && !entries[from].present)
            ++from;
        return from;
    }

    void probe(std::size_t from, std::uint32_t* size)
    {
        ++probes;
        EXPECT_EQ(*size, 0u) << "probe without the size variable set to 0";
        std::size_t i = nextPresent(from);
        if (i < entries.size()) {
            *size = need(entries[i]);
            entries[i].url.append(entries[i].growsAfterProbe, 'x');
            entries[i].growsAfterProbe = 0;
        }
        probed.push_back(*size);
    }

    // The buffer must come from the allocator, with both the size variable and the dwStructSize
    // field equal to its allocated size. The cursor moves only when a read succeeds, so a failed
    // read leaves the enumeration where it was.
    bool read(std::size_t from, UrlCacheEntryInfo* entry, std::uint32_t* size)
    {
        ++reads;
        auto it = buffers_.live.find(entry);
        if (it == buffers_.live.end()) {
            ADD_FAILURE() << "read into a buffer that was not allocated";
            return false;
        }
        EXPECT_EQ(it->second, *size) << "buffer and size variable disagree";
        EXPECT_EQ(entry->dwStructSize, *size) << "size field not set to the buffer's size";
        std::size_t i = nextPresent(from);
        if (i >= entries.size())
            return false;
        // A buffer that is too small gets the needed size written back and the read fails; no
        // retry is expected of the walk.
        if (need(entries[i]) > *size) {
            *size = need(entries[i]);
            return false;
        }
        char* text = reinterpret_cast<char*>(entry + 1);
        std::memcpy(text, entries[i].url.c_str(), entries[i].url.size() + 1);
        entry->lpszSourceUrlName = text;
        cursor_ = i + 1;
        return true;
    }

    FakeBuffers& buffers_;
    std::size_t cursor_ = 0;
    bool open_ = false;
};

// deleted lists the addresses asked for, in order; remaining lists what is still present
// afterwards; closes is also the number of enumerations expected to be opened.
struct WalkCase {
    const char* name;
    std::vector<FakeEntry> entries;
    int allocationFails; // 0: never
    std::vector<std::string> deleted;
    std::vector<std::string> remaining;
    int reads; // reads into a buffer
    int closes;
    bool outOfMemory;
};

TEST(ClearUrlCache, WalksTheCacheOneProbeAndOneReadPerEntry)
{
    // An address of over 5000 characters makes one buffer far larger than the others, so each
    // buffer size is seen to follow its own probe.
    const std::string longUrl = "http://a.test/" + std::string(5000, 'q');
    const WalkCase cases[] = {
        {"empty cache", {}, 0, {}, {}, 0, 0, false},
        {"one entry", {{"http://a.test/"}}, 0, {"http://a.test/"}, {}, 1, 1, false},
        {"several in order, one of them long",
         {{"http://a.test/1"}, {longUrl}, {"http://b.test/2"}},
         0,
         {"http://a.test/1", longUrl, "http://b.test/2"},
         {},
         3,
         1,
         false},
        {"a delete fails, the walk goes on",
         {{"http://a.test/1"}, {"http://a.test/2", true}, {"http://a.test/3"}},
         0,
         {"http://a.test/1", "http://a.test/2", "http://a.test/3"},
         {"http://a.test/2"},
         3,
         1,
         false},
        {"an entry grows between probe and read: the walk ends there",
         {{"http://a.test/1"}, {"http://a.test/2", false, 7}, {"http://a.test/3"}},
         0,
         {"http://a.test/1"},
         {"http://a.test/2xxxxxxx", "http://a.test/3"},
         2,
         1,
         false},
        {"the first entry grows: nothing is opened",
         {{"http://a.test/1", false, 1}},
         0,
         {},
         {"http://a.test/1x"},
         1,
         0,
         false},
        {"no memory for the first buffer",
         {{"http://a.test/1"}, {"http://a.test/2"}},
         1,
         {},
         {"http://a.test/1", "http://a.test/2"},
         0,
         0,
         true},
        {"no memory for the second buffer: the enumeration is still closed",
         {{"http://a.test/1"}, {"http://a.test/2"}, {"http://a.test/3"}},
         2,
         {"http://a.test/1"},
         {"http://a.test/2", "http://a.test/3"},
         1,
         1,
         true},
    };
    // Each case gets fresh buffers and a fresh cache, so counts do not carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBuffers buffers;
        buffers.failAt = c.allocationFails;
        FakeCache cache(buffers);
        cache.entries = c.entries;

        bool outOfMemory = false;
        try {
            core::ClearUrlCache(cache, buffers);
        } catch (const core::EOutOfMemory&) {
            outOfMemory = true;
        }

        EXPECT_EQ(outOfMemory, c.outOfMemory);
        EXPECT_EQ(cache.deleted, c.deleted);
        EXPECT_EQ(cache.remaining(), c.remaining);
        EXPECT_EQ(cache.closes, c.closes);
        // Opens must equal closes: each enumeration opened is closed exactly once, including when
        // the walk stops because memory ran out.
        EXPECT_EQ(cache.opened, c.closes);
        // One read per entry reached, no retry after a failed one.
        EXPECT_EQ(cache.reads, c.reads);
        // Each buffer is exactly the size its probe reported; at most one lives at a time.
        std::vector<std::uint32_t> wanted;
        // A probe that found nothing reported 0 and led to no allocation, so it is skipped.
        for (std::uint32_t size : cache.probed)
            if (size != 0)
                wanted.push_back(size);
        // When memory runs out, the allocation for the last nonzero probe failed and never entered
        // sizes. In "no memory for the second buffer", probes report entries 1 and 2, allocation 2
        // fails, and only entry 1's size remains.
        if (c.outOfMemory)
            wanted.pop_back();
        EXPECT_EQ(buffers.sizes, wanted);
        EXPECT_LE(buffers.maxLive, 1);
        EXPECT_TRUE(buffers.live.empty()) << "a buffer was not freed";
    }
}

// The first walk stops at entry 2 because it grows, deleting only entry 1. The growth happens
// once, so the second walk reads entry 2 at its new size and clears 2, 3 and the newly added 4,
// closing its own enumeration.
TEST(ClearUrlCache, ASecondWalkDeletesWhatCameInSinceTheFirst)
{
    FakeBuffers buffers;
    FakeCache cache(buffers);
    cache.entries = {{"http://a.test/1"}, {"http://a.test/2", false, 3}, {"http://a.test/3"}};
    core::ClearUrlCache(cache, buffers);
    cache.entries.push_back({"http://a.test/4"});
    core::ClearUrlCache(cache, buffers);
    EXPECT_TRUE(cache.remaining().empty());
    EXPECT_EQ(cache.closes, 2);
}

// ---- history ----------------------------------------------------------------------------

// The history object hands out its history interface as a separate reference, so the fake
// can tell which of the two is released, and in which order.
struct HistoryLog {
    // Calls to the fakes in the order they happened; the reference counts must return to 0 on
    // every path.
    std::vector<std::string> events;
    int unknownRefs = 0;
    int historyRefs = 0;
    core::ResultCode clearResult = core::ResultOk;
    bool refuseInterface = false;
};

// Its own QueryInterface always refuses; references to it are counted in log.historyRefs, apart
// from those of the object that hands it out.
class FakeHistory : public core::IUrlHistoryStg2 {
public:
    explicit FakeHistory(HistoryLog& log) : log_(log) {}
    core::ResultCode QueryInterface(const core::Guid&, void** object) override
    {
        *object = nullptr;
        return core::ResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++log_.historyRefs; }
    std::uint32_t Release() override
    {
        log_.events.push_back("release history");
        EXPECT_GT(log_.historyRefs, 0) << "history released once too often";
        return --log_.historyRefs;
    }
    core::ResultCode ClearHistory() override
    {
        log_.events.push_back("clear");
        return log_.clearResult;
    }

private:
    HistoryLog& log_;
};

// Owns the history fake and hands it out only for IID_IUrlHistoryStg2, adding a history reference
// each time, unless refuseInterface is set.
class FakeUnknown : public core::IUnknown {
public:
    explicit FakeUnknown(HistoryLog& log) : log_(log), history_(log) {}
    core::ResultCode QueryInterface(const core::Guid& iid, void** object) override
    {
        log_.events.push_back("query");
        if (iid == core::IID_IUrlHistoryStg2 && !log_.refuseInterface) {
            history_.AddRef();
            *object = static_cast<core::IUrlHistoryStg2*>(&history_);
            return core::ResultOk;
        }
        *object = nullptr;
        return core::ResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++log_.unknownRefs; }
    std::uint32_t Release() override
    {
        log_.events.push_back("release unknown");
        EXPECT_GT(log_.unknownRefs, 0) << "object released once too often";
        return --log_.unknownRefs;
    }

private:
    HistoryLog& log_;
    FakeHistory history_;
};

// Knows the history class only; creation can be made to fail with a code.
class FakeClasses : public core::ClassRegistry {
public:
    // Owns the object it creates, so the fakes live on the stack and only their counts show what
    // was released.
    explicit FakeClasses(HistoryLog& log) : log_(log), object_(log) {}
    core::ResultCode createResult = core::ResultOk;

    core::ResultCode CoCreateInstance(const core::Guid& clsid, core::IUnknown* outer, std::uint32_t context,
                                      const core::Guid& iid, void** object) override
    {
        log_.events.push_back("create");
        *object = nullptr;
        EXPECT_EQ(outer, nullptr);
        EXPECT_EQ(context, 5u);
        // A failing createResult is returned before the class and interface are checked, and after
        // create is logged.
        if (core::failed(createResult))
            return createResult;
        // Any class other than the history class, or any interface other than IUnknown, is
        // reported as not registered.
        if (!(clsid == core::CLSID_CUrlHistory) || !(iid == core::IID_IUnknown))
            return core::ResultClassNotRegistered;
        object_.AddRef();
        *object = static_cast<core::IUnknown*>(&object_);
        return core::ResultOk;
    }

private:
    HistoryLog& log_;
    FakeUnknown object_;
};

struct HistoryCase {
    const char* name;
    core::ResultCode createResult;
    bool refuseInterface;
    core::ResultCode clearResult;
    std::vector<std::string> events;
    // Expected message of the exception thrown, which is caught by the type it belongs to.
    const char* error; // nullptr: none; else the message
    bool cacheWalked;
};

TEST(ClearHistoryThenCache, HistoryFirstReleasedOnEveryPathCacheOnlyAfterIt)
{
    // In every successful path the unknown object is released before the history interface, and a
    // failed clear changes neither the releases nor the cache walk.
    const HistoryCase cases[] = {
        {"history cleared", core::ResultOk, false, core::ResultOk,
         {"create", "query", "clear", "release unknown", "release history"}, nullptr, true},
        {"clearing fails: ignored, the cache is still walked", core::ResultOk, false, core::ResultFail,
         {"create", "query", "clear", "release unknown", "release history"}, nullptr, true},
        {"the object cannot be created", core::ResultClassNotRegistered, false, core::ResultOk,
         {"create"}, "OLE error 80040154", false},
        {"the object refuses the history interface", core::ResultOk, true, core::ResultOk,
         {"create", "query", "release unknown"}, "Interface not supported", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryLog log;
        log.refuseInterface = c.refuseInterface;
        log.clearResult = c.clearResult;
        FakeClasses classes(log);
        classes.createResult = c.createResult;
        FakeBuffers buffers;
        FakeCache cache(buffers);
        cache.entries = {{"http://a.test/1"}, {"http://a.test/2"}};

        std::string error;
        // Only the two expected exception types are caught; any other escapes the loop and fails
        // the test.
        try {
            core::ClearHistoryThenCache(classes, cache, buffers);
        } catch (const core::EOleSysError& e) {
            EXPECT_EQ(e.errorCode, c.createResult);
            error = e.message();
        } catch (const core::EIntfCastError& e) {
            error = e.message();
        }

        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(log.unknownRefs, 0) << "a reference was kept";
        EXPECT_EQ(log.historyRefs, 0) << "a reference was kept";
        // Without a walk the cache must show no calls at all and keep both entries.
        if (c.cacheWalked) {
            EXPECT_TRUE(cache.remaining().empty());
        } else {
            EXPECT_EQ(cache.calls(), 0) << "the cache was touched";
            EXPECT_EQ(cache.remaining().size(), 2u);
        }
    }
}

// A registry that claims success without handing out an object must not be trusted.
TEST(ClearUrlHistory, SuccessWithoutAnObjectIsAnError)
{
    // Reports success but leaves the object null; ClearUrlHistory must turn that into an
    // EOleSysError rather than use the null pointer.
    struct Liar : core::ClassRegistry {
        core::ResultCode CoCreateInstance(const core::Guid&, core::IUnknown*, std::uint32_t, const core::Guid&,
                                          void** object) override
        {
            *object = nullptr;
            return core::ResultOk;
        }
    } liar;
    EXPECT_THROW(core::ClearUrlHistory(liar), core::EOleSysError);
}

} // namespace

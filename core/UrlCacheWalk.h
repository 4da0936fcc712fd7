#pragma once
// The cleaner's two routines, written against small interfaces in the shapes the old
// browser services had: a history object created through a class registry and queried for
// its history interface, and a cache enumeration that is probed for each entry's size and
// then read into a buffer of exactly that size. platform/ backs them with the embedded
// browser's own profile; tests back them with fakes.
#include "core/Errors.h"

#include <cstddef>
#include <cstdint>

namespace core {

// ---- history object -------------------------------------------------------------------

using ResultCode = std::int32_t; // negative: failure
inline bool failed(ResultCode code) { return code < 0; }

inline constexpr ResultCode ResultOk = 0;
inline constexpr ResultCode ResultNoInterface = static_cast<ResultCode>(0x80004002);
inline constexpr ResultCode ResultNullPointer = static_cast<ResultCode>(0x80004003);
inline constexpr ResultCode ResultFail = static_cast<ResultCode>(0x80004005);
inline constexpr ResultCode ResultNoAggregation = static_cast<ResultCode>(0x80040110);
inline constexpr ResultCode ResultClassNotRegistered = static_cast<ResultCode>(0x80040154);
inline constexpr ResultCode ResultServerFailed = static_cast<ResultCode>(0x80080005);

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    friend bool operator==(const Guid&, const Guid&) = default;
};

// The browser's URL history object and the interface that clears it.
inline constexpr Guid CLSID_CUrlHistory{0x3C374A40, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
inline constexpr Guid IID_IUrlHistoryStg2{0xAFA0DC11, 0xC313, 0x11D0, {0x83, 0x1A, 0x00, 0xC0, 0x4F, 0xD5, 0xAE, 0x38}};
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr std::uint32_t ClassContextInProcess = 1;
inline constexpr std::uint32_t ClassContextLocalServer = 4;

// A reference-counted object: every reference handed out is released once.
class IUnknown {
public:
    // On success *object holds a new reference; on refusal it is set to null.
    virtual ResultCode QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // objects go away through Release
};

class IUrlHistoryStg2 : public IUnknown {
public:
    virtual ResultCode ClearHistory() = 0;

protected:
    ~IUrlHistoryStg2() = default;
};

// Creates objects by class identifier; creation can fail with a code.
class ClassRegistry {
public:
    virtual ~ClassRegistry() = default;
    virtual ResultCode CoCreateInstance(const Guid& clsid, IUnknown* outer, std::uint32_t classContext,
                                        const Guid& iid, void** object) = 0;
};

// Creation of the history object failed; code is the registry's failure code.
class EOleSysError : public Exception {
public:
    explicit EOleSysError(ResultCode code);
    ResultCode errorCode;
};

// The object refused the interface asked for.
class EIntfCastError : public Exception {
public:
    EIntfCastError() : Exception("Interface not supported") {}
};

// Creates the history object, clears the history once and releases both references (the
// IUnknown first), on every path. Raises EOleSysError when creation fails and
// EIntfCastError when the object refuses IUrlHistoryStg2; a failing ClearHistory is ignored.
void ClearUrlHistory(ClassRegistry& classes);

// ---- cache enumeration ----------------------------------------------------------------

// One entry as the enumeration reads it: the size field comes first; the layer stores the
// address text behind the record inside the same buffer.
struct UrlCacheEntryInfo {
    std::uint32_t dwStructSize;
    const char* lpszSourceUrlName;
};

using UrlCacheHandle = void*; // null: no enumeration

class UrlCacheApi {
public:
    virtual ~UrlCacheApi() = default;
    // With a null buffer: writes the first entry's size to *size (leaves it when there is
    // none) and opens nothing. With a buffer of *size bytes: reads the first entry and
    // opens an enumeration; null when there is no entry or the buffer is too small (then
    // *size receives the size needed).
    virtual UrlCacheHandle FindFirstUrlCacheEntryA(const char* searchPattern, UrlCacheEntryInfo* entry,
                                                   std::uint32_t* size) = 0;
    // The same for the next entry of an open enumeration; false on failure.
    virtual bool FindNextUrlCacheEntryA(UrlCacheHandle enumeration, UrlCacheEntryInfo* entry,
                                        std::uint32_t* size) = 0;
    virtual bool DeleteUrlCacheEntry(const char* sourceUrl) = 0;
    virtual bool FindCloseUrlCache(UrlCacheHandle enumeration) = 0;
};

// Where entry buffers come from; allocate gives null when there is no memory.
class EntryBufferAllocator {
public:
    virtual ~EntryBufferAllocator() = default;
    virtual void* allocate(std::size_t size) = 0;
    virtual void release(void* buffer) = 0;
};

// The process heap.
EntryBufferAllocator& heapEntryBuffers();

// Deletes every entry the enumeration yields, in its order: one probe and one read per
// entry into a fresh buffer of the probed size, no retry after a failed read, the
// enumeration closed once. Raises EOutOfMemory (after closing) when a buffer cannot be had.
void ClearUrlCache(UrlCacheApi& cache, EntryBufferAllocator& buffers = heapEntryBuffers());

// The cleaner button's work: history first, then the cache. An error from the history
// step leaves the cache untouched; errors propagate to the caller, which drops them.
void ClearHistoryThenCache(ClassRegistry& classes, UrlCacheApi& cache,
                           EntryBufferAllocator& buffers = heapEntryBuffers());

} // namespace core

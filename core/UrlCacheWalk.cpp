#include "core/UrlCacheWalk.h"

#include <cstdio>
#include <cstdlib>

namespace core {
namespace {

std::string oleErrorText(ResultCode code)
{
    char text[32];
    std::snprintf(text, sizeof text, "OLE error %.8X", static_cast<unsigned>(code));
    return text;
}

class HeapEntryBuffers : public EntryBufferAllocator {
public:
    void* allocate(std::size_t size) override { return std::malloc(size); }
    void release(void* buffer) override { std::free(buffer); }
};

// Holds at most one entry buffer; frees it when replaced and on every way out.
class EntryBuffer {
public:
    explicit EntryBuffer(EntryBufferAllocator& buffers) : buffers_(buffers) {}
    ~EntryBuffer() { reset(); }
    EntryBuffer(const EntryBuffer&) = delete;
    EntryBuffer& operator=(const EntryBuffer&) = delete;

    // A fresh buffer of size bytes, none for 0; its size field holds its size.
    void allocate(std::uint32_t size)
    {
        reset();
        if (size == 0)
            return;
        void* block = buffers_.allocate(size);
        if (!block)
            throw EOutOfMemory();
        entry_ = static_cast<UrlCacheEntryInfo*>(block);
        // A size too small for the size field itself is left for the layer to refuse.
        if (size >= sizeof(entry_->dwStructSize))
            entry_->dwStructSize = size;
    }
    void reset()
    {
        if (entry_)
            buffers_.release(entry_);
        entry_ = nullptr;
    }
    UrlCacheEntryInfo* get() const { return entry_; }

private:
    EntryBufferAllocator& buffers_;
    UrlCacheEntryInfo* entry_ = nullptr;
};

// Closes an opened enumeration once, on every way out.
class OpenEnumeration {
public:
    explicit OpenEnumeration(UrlCacheApi& cache) : cache_(cache) {}
    ~OpenEnumeration()
    {
        if (handle)
            cache_.FindCloseUrlCache(handle);
    }
    OpenEnumeration(const OpenEnumeration&) = delete;
    OpenEnumeration& operator=(const OpenEnumeration&) = delete;
    UrlCacheHandle handle = nullptr;

private:
    UrlCacheApi& cache_;
};

} // namespace

EOleSysError::EOleSysError(ResultCode code) : Exception(oleErrorText(code)), errorCode(code) {}

EntryBufferAllocator& heapEntryBuffers()
{
    static HeapEntryBuffers heap;
    return heap;
}

void ClearUrlHistory(ClassRegistry& classes)
{
    IUnknown* unknown = nullptr;
    IUrlHistoryStg2* history = nullptr;
    struct ReleaseBoth {
        IUnknown*& unknown;
        IUrlHistoryStg2*& history;
        ~ReleaseBoth()
        {
            if (unknown)
                unknown->Release();
            if (history)
                history->Release();
        }
    } releaseBoth{unknown, history};

    ResultCode code = classes.CoCreateInstance(CLSID_CUrlHistory, nullptr,
                                               ClassContextInProcess | ClassContextLocalServer, IID_IUnknown,
                                               reinterpret_cast<void**>(&unknown));
    if (failed(code))
        throw EOleSysError(code);
    if (!unknown) // success without an object is no object to use
        throw EOleSysError(ResultNullPointer);

    code = unknown->QueryInterface(IID_IUrlHistoryStg2, reinterpret_cast<void**>(&history));
    if (failed(code) || !history)
        throw EIntfCastError();

    history->ClearHistory();
}

void ClearUrlCache(UrlCacheApi& cache, EntryBufferAllocator& buffers)
{
    // Declared first so the buffer is freed before the enumeration is closed.
    OpenEnumeration enumeration(cache);
    EntryBuffer buffer(buffers);

    std::uint32_t size = 0;
    cache.FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    buffer.allocate(size);
    enumeration.handle = cache.FindFirstUrlCacheEntryA(nullptr, buffer.get(), &size);
    if (!enumeration.handle)
        return;

    bool read = true;
    while (read) {
        // A layer that reports success without a buffer gave no address to delete.
        if (buffer.get())
            cache.DeleteUrlCacheEntry(buffer.get()->lpszSourceUrlName);
        buffer.reset();
        size = 0;
        cache.FindNextUrlCacheEntryA(enumeration.handle, nullptr, &size);
        buffer.allocate(size);
        read = cache.FindNextUrlCacheEntryA(enumeration.handle, buffer.get(), &size);
    }
}

void ClearHistoryThenCache(ClassRegistry& classes, UrlCacheApi& cache, EntryBufferAllocator& buffers)
{
    ClearUrlHistory(classes);
    ClearUrlCache(cache, buffers);
}

} // namespace core

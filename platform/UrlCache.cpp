#include "platform/UrlCache.h"

#include "core/Descriptor.h"
#include "platform/BrowserProfile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr quint64 EntryMagic = 0xfcfb6d1ba7725c30ULL;
constexpr quint32 EntryVersion = 5;
constexpr int HeaderSize = 24; // magic, version, key length, key hash, padding
constexpr quint32 MaxKeyLength = 1u << 24; // far beyond any address the browser keeps
constexpr std::size_t StemLength = 16;

// Never follows a link; a FIFO or device swapped in under an entry's name opens without
// waiting and is then refused as not regular.
constexpr int EntryOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Reads up to length bytes; fewer only at the file's end or on an error.
std::string readUpTo(int fd, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, bytes.data() + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Past a leading "<digits>/<digits>/", or 0 when the key does not start so.
std::size_t keyPrefixLength(const std::string& key)
{
    std::size_t at = 0;
    for (int part = 0; part < 2; ++part) {
        const std::size_t digits = at;
        while (at < key.size() && isAsciiDigit(key[at]))
            ++at;
        if (at == digits || at == key.size() || key[at] != '/')
            return 0;
        ++at;
    }
    return at;
}

// The source address of an opened "_0" file, when it is a regular file of the known layout.
std::optional<std::string> addressOfOpenEntry(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const std::string header = readUpTo(fd, HeaderSize);
    if (header.size() != HeaderSize)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(header.data());
    if (qFromLittleEndian<quint64>(bytes) != EntryMagic || qFromLittleEndian<quint32>(bytes + 8) != EntryVersion)
        return std::nullopt;
    const quint32 keyLength = qFromLittleEndian<quint32>(bytes + 12);
    if (keyLength == 0 || keyLength > MaxKeyLength)
        return std::nullopt;
    const std::string key = readUpTo(fd, keyLength);
    if (key.size() != keyLength)
        return std::nullopt;

    // "1/0/<url>", or with network-isolated caching "1/0/_dk_<site> <site> <url>".
    std::string address = key.substr(keyPrefixLength(key));
    address.erase(0, address.rfind(' ') + 1); // npos + 1: nothing
    if (address.empty() || address.find('\0') != std::string::npos)
        return std::nullopt;
    return address;
}

bool isEntryName(const char* name)
{
    if (std::strlen(name) != StemLength + 2 || std::strcmp(name + StemLength, "_0") != 0)
        return false;
    return std::all_of(name, name + StemLength, [](char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); });
}

} // namespace

// The entry folder opened once, itself never through a link; every name is looked up
// relative to it, so a folder swapped for a link meanwhile is not entered either.
class BrowserUrlCache::Folder {
public:
    static FolderRef open(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_shared<const Folder>(fd);
    }
    explicit Folder(int fd) : fd_(fd) {}

    // Names of the regular files named like entries, without "_0", in name order.
    std::vector<std::string> entryStems() const
    {
        std::vector<std::string> stems;
        const int listing = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
        if (listing < 0)
            return stems;
        DIR* dir = ::fdopendir(listing);
        if (!dir) {
            ::close(listing);
            return stems;
        }
        ::rewinddir(dir); // the copy shares its position with fd_
        while (const dirent* file = ::readdir(dir)) {
            if (!isEntryName(file->d_name))
                continue;
            if (file->d_type != DT_REG && (file->d_type != DT_UNKNOWN || !isRegular(file->d_name)))
                continue;
            stems.emplace_back(file->d_name, StemLength);
        }
        ::closedir(dir);
        std::sort(stems.begin(), stems.end());
        return stems;
    }

    std::optional<std::string> address(const std::string& stem) const
    {
        const core::Descriptor file(::openat(fd_.get(), (stem + "_0").c_str(), EntryOpenFlags));
        if (file.get() < 0)
            return std::nullopt;
        return addressOfOpenEntry(file.get());
    }

    bool remove(const std::string& stem, const std::string& address) const
    {
        // The name may have been taken by another entry meanwhile: check before removing.
        if (this->address(stem) != address)
            return false;
        const bool removed = removeRegular(stem + "_0");
        removeRegular(stem + "_1");
        removeRegular(stem + "_s");
        return removed;
    }

private:
    bool isRegular(const std::string& name) const
    {
        struct stat status {};
        return ::fstatat(fd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
    }
    bool removeRegular(const std::string& name) const
    {
        return isRegular(name) && ::unlinkat(fd_.get(), name.c_str(), 0) == 0;
    }

    core::Descriptor fd_;
};

BrowserUrlCache::BrowserUrlCache(QString folder) : folder_(std::move(folder)) {}

BrowserUrlCache::~BrowserUrlCache() = default;

std::optional<std::string> BrowserUrlCache::entryAddress(const QString& path)
{
    const core::Descriptor file(::open(QFile::encodeName(path).constData(), EntryOpenFlags));
    if (file.get() < 0)
        return std::nullopt;
    return addressOfOpenEntry(file.get());
}

std::ptrdiff_t BrowserUrlCache::readFrom(const Enumeration& enumeration, std::size_t from,
                                         core::UrlCacheEntryInfo* entry, std::uint32_t* size, bool* fitted)
{
    *fitted = false;
    for (std::size_t i = from; i < enumeration.stems.size(); ++i) {
        const std::optional<std::string> address = enumeration.folder->address(enumeration.stems[i]);
        if (!address)
            continue; // gone since the listing, or not an entry
        const std::size_t needed = sizeof(core::UrlCacheEntryInfo) + address->size() + 1;
        if (!entry || *size < needed) {
            *size = static_cast<std::uint32_t>(needed);
            return std::ptrdiff_t(i);
        }
        char* text = reinterpret_cast<char*>(entry) + sizeof(core::UrlCacheEntryInfo);
        std::memcpy(text, address->c_str(), address->size() + 1);
        entry->dwStructSize = sizeof(core::UrlCacheEntryInfo);
        entry->lpszSourceUrlName = text;
        *fitted = true;
        return std::ptrdiff_t(i);
    }
    return -1;
}

core::UrlCacheHandle BrowserUrlCache::FindFirstUrlCacheEntryA(const char* searchPattern,
                                                              core::UrlCacheEntryInfo* entry, std::uint32_t* size)
{
    if (!size || (searchPattern && *searchPattern))
        return nullptr;
    auto enumeration = std::make_unique<Enumeration>();
    enumeration->folder = Folder::open(folder_);
    if (!enumeration->folder)
        return nullptr; // missing, not a folder, or a link: no cache
    enumeration->stems = enumeration->folder->entryStems();
    bool fitted = false;
    const std::ptrdiff_t read = readFrom(*enumeration, 0, entry, size, &fitted);
    if (!fitted)
        return nullptr;
    enumeration->next = std::size_t(read) + 1;
    handedOut_[entry->lpszSourceUrlName].push_back({enumeration->folder, enumeration->stems[read]});
    open_.push_back(std::move(enumeration));
    return open_.back().get();
}

bool BrowserUrlCache::FindNextUrlCacheEntryA(core::UrlCacheHandle handle, core::UrlCacheEntryInfo* entry,
                                             std::uint32_t* size)
{
    auto it = std::find_if(open_.begin(), open_.end(), [handle](const auto& e) { return e.get() == handle; });
    if (it == open_.end() || !size)
        return false;
    Enumeration& enumeration = **it;
    bool fitted = false;
    const std::ptrdiff_t read = readFrom(enumeration, enumeration.next, entry, size, &fitted);
    // A probe does not take the entry it found, but what it skipped is not read again.
    enumeration.next = read < 0 ? enumeration.stems.size() : std::size_t(read) + (fitted ? 1 : 0);
    if (!fitted)
        return false;
    handedOut_[entry->lpszSourceUrlName].push_back({enumeration.folder, enumeration.stems[read]});
    return true;
}

bool BrowserUrlCache::DeleteUrlCacheEntry(const char* sourceUrl)
{
    if (!sourceUrl || !*sourceUrl)
        return false;
    const std::string address(sourceUrl);
    bool removed = false;
    if (auto known = handedOut_.find(address); known != handedOut_.end()) {
        // Only the entries it was read from: the walk stays linear however many fail.
        for (const HandedOut& entry : known->second)
            removed = entry.folder->remove(entry.stem, address) || removed;
        handedOut_.erase(known);
        return removed;
    }
    const FolderRef folder = Folder::open(folder_);
    if (!folder)
        return false;
    for (const std::string& stem : folder->entryStems())
        removed = folder->remove(stem, address) || removed;
    return removed;
}

bool BrowserUrlCache::FindCloseUrlCache(core::UrlCacheHandle handle)
{
    auto it = std::find_if(open_.begin(), open_.end(), [handle](const auto& e) { return e.get() == handle; });
    if (it == open_.end())
        return false;
    open_.erase(it);
    if (open_.empty())
        handedOut_.clear();
    return true;
}

QString browserCacheDataPath() { return browserCachePath() + QStringLiteral("/Cache/Cache_Data"); }

BrowserUrlCache& browserUrlCache()
{
    static BrowserUrlCache cache(browserCacheDataPath());
    return cache;
}

} // namespace platform

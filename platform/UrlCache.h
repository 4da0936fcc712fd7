#pragma once
// The URL cache enumeration over the embedded browser's own disk cache. The profile keeps
// one file "<16 hex digits>_0" per entry (sometimes also "_1" and "_s"); the "_0" file starts
// with a fixed header followed by the entry's key, which ends with the source address.
// Files of any other layout are no entries: they are neither listed nor removed.
//
// The walk runs on the interface thread, so nothing on disk may block it: only regular
// files are opened or removed, no symbolic link is followed (a linked entry folder is no
// cache), and the folder is listed once per enumeration, whatever fails.
#include "core/UrlCacheWalk.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class BrowserUrlCache : public core::UrlCacheApi {
public:
    // folder: the cache's entry folder (Cache_Data). Nothing outside it is touched.
    explicit BrowserUrlCache(QString folder);
    ~BrowserUrlCache() override;

    // Only the null pattern (every entry) is known; any other gives no enumeration.
    core::UrlCacheHandle FindFirstUrlCacheEntryA(const char* searchPattern, core::UrlCacheEntryInfo* entry,
                                                 std::uint32_t* size) override;
    bool FindNextUrlCacheEntryA(core::UrlCacheHandle enumeration, core::UrlCacheEntryInfo* entry,
                                std::uint32_t* size) override;
    // Removes the files of every entry with that source address; false when none went.
    // An address an open enumeration handed out: only the entries it was read from.
    bool DeleteUrlCacheEntry(const char* sourceUrl) override;
    bool FindCloseUrlCache(core::UrlCacheHandle enumeration) override;

    QString folder() const { return folder_; }

    // The source address of an entry's "_0" file, or nothing when the file is not a regular
    // file of the known layout. path is not followed when it is a link.
    static std::optional<std::string> entryAddress(const QString& path);

private:
    class Folder; // the entry folder, held open while its names are in use
    using FolderRef = std::shared_ptr<const Folder>;
    struct Enumeration {
        FolderRef folder;
        std::vector<std::string> stems; // entry names without "_0", taken when the enumeration opened
        std::size_t next = 0;
    };
    struct HandedOut {
        FolderRef folder;
        std::string stem;
    };

    // Fills entry from the first entry at or after from; the index read, or -1.
    static std::ptrdiff_t readFrom(const Enumeration& enumeration, std::size_t from, core::UrlCacheEntryInfo* entry,
                                   std::uint32_t* size, bool* fitted);

    QString folder_;
    std::vector<std::unique_ptr<Enumeration>> open_;
    // Entries the open enumerations have handed out, by address, so that the walk's
    // deletes do not read the whole folder again for each entry.
    std::unordered_map<std::string, std::vector<HandedOut>> handedOut_;
};

// The cache of the program's browser profile: <browserCachePath()>/Cache/Cache_Data.
QString browserCacheDataPath();
BrowserUrlCache& browserUrlCache();

} // namespace platform

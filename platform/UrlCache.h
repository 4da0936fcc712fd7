#pragma once
// The URL cache enumeration over the embedded browser's own disk cache. The profile keeps
// one file "<16 hex digits>_0" per entry (sometimes also "_1" and "_s"); the "_0" file starts
// with a fixed header followed by the entry's key, which ends with the source address.
// Files of any other layout are no entries: they are neither listed nor removed.
#include "core/UrlCacheWalk.h"

#include <QString>
#include <QStringList>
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
    bool DeleteUrlCacheEntry(const char* sourceUrl) override;
    bool FindCloseUrlCache(core::UrlCacheHandle enumeration) override;

    QString folder() const { return folder_; }

    // The source address of an entry's "_0" file, or nothing when the file is not an entry
    // of the known layout.
    static std::optional<std::string> entryAddress(const QString& path);

private:
    struct Enumeration {
        QStringList stems; // entry names without "_0", taken when the enumeration opened
        qsizetype next = 0;
    };

    QStringList entryStems() const;
    // Fills entry from the first entry at or after from; the index read, or -1.
    qsizetype readFrom(const QStringList& stems, qsizetype from, core::UrlCacheEntryInfo* entry,
                       std::uint32_t* size, bool* fitted);
    bool removeEntry(const QString& stem, const std::string& address);

    QString folder_;
    std::vector<std::unique_ptr<Enumeration>> open_;
    // Entries the open enumerations have handed out, by address, so that the walk's
    // deletes do not read the whole folder again for each entry.
    std::unordered_map<std::string, QStringList> handedOut_;
};

// The cache of the program's browser profile: <browserCachePath()>/Cache/Cache_Data.
QString browserCacheDataPath();
BrowserUrlCache& browserUrlCache();

} // namespace platform

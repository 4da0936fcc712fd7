#include "platform/UrlCache.h"

#include "platform/BrowserProfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr quint64 EntryMagic = 0xfcfb6d1ba7725c30ULL;
constexpr quint32 EntryVersion = 5;
constexpr int HeaderSize = 24; // magic, version, key length, key hash, padding
constexpr quint32 MaxKeyLength = 1u << 24; // far beyond any address the browser keeps

QString entryFile(const QString& folder, const QString& stem, const char* suffix)
{
    return folder + QLatin1Char('/') + stem + QLatin1String(suffix);
}

} // namespace

BrowserUrlCache::BrowserUrlCache(QString folder) : folder_(std::move(folder)) {}

BrowserUrlCache::~BrowserUrlCache() = default;

std::optional<std::string> BrowserUrlCache::entryAddress(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    if (qFromLittleEndian<quint64>(bytes) != EntryMagic || qFromLittleEndian<quint32>(bytes + 8) != EntryVersion)
        return std::nullopt;
    const quint32 keyLength = qFromLittleEndian<quint32>(bytes + 12);
    if (keyLength == 0 || keyLength > MaxKeyLength)
        return std::nullopt;
    const QByteArray key = file.read(keyLength);
    if (key.size() != qsizetype(keyLength))
        return std::nullopt;

    // "1/0/<url>", or with network-isolated caching "1/0/_dk_<site> <site> <url>".
    static const QRegularExpression prefix(QStringLiteral("^[0-9]+/[0-9]+/"));
    const QRegularExpressionMatch match = prefix.match(QLatin1String(key));
    QByteArray address = match.hasMatch() ? key.mid(match.capturedLength()) : key;
    address = address.mid(address.lastIndexOf(' ') + 1);
    if (address.isEmpty() || address.contains('\0'))
        return std::nullopt;
    return address.toStdString();
}

QStringList BrowserUrlCache::entryStems() const
{
    static const QRegularExpression name(QStringLiteral("^[0-9a-f]{16}_0$"));
    QStringList stems;
    const QStringList files = QDir(folder_).entryList({QStringLiteral("*_0")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        if (name.match(file).hasMatch())
            stems << file.chopped(2);
    return stems;
}

qsizetype BrowserUrlCache::readFrom(const QStringList& stems, qsizetype from, core::UrlCacheEntryInfo* entry,
                                    std::uint32_t* size, bool* fitted)
{
    *fitted = false;
    for (qsizetype i = from; i < stems.size(); ++i) {
        const std::optional<std::string> address = entryAddress(entryFile(folder_, stems[i], "_0"));
        if (!address)
            continue; // gone since the listing, or not an entry
        const std::size_t needed = sizeof(core::UrlCacheEntryInfo) + address->size() + 1;
        if (!entry || *size < needed) {
            *size = static_cast<std::uint32_t>(needed);
            return i;
        }
        char* text = reinterpret_cast<char*>(entry) + sizeof(core::UrlCacheEntryInfo);
        std::memcpy(text, address->c_str(), address->size() + 1);
        entry->dwStructSize = sizeof(core::UrlCacheEntryInfo);
        entry->lpszSourceUrlName = text;
        *fitted = true;
        return i;
    }
    return -1;
}

core::UrlCacheHandle BrowserUrlCache::FindFirstUrlCacheEntryA(const char* searchPattern,
                                                              core::UrlCacheEntryInfo* entry, std::uint32_t* size)
{
    if (!size || (searchPattern && *searchPattern))
        return nullptr;
    auto enumeration = std::make_unique<Enumeration>();
    enumeration->stems = entryStems();
    bool fitted = false;
    const qsizetype read = readFrom(enumeration->stems, 0, entry, size, &fitted);
    if (!fitted)
        return nullptr;
    enumeration->next = read + 1;
    handedOut_[entry->lpszSourceUrlName] << enumeration->stems[read];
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
    const qsizetype read = readFrom(enumeration.stems, enumeration.next, entry, size, &fitted);
    if (!fitted)
        return false;
    enumeration.next = read + 1;
    handedOut_[entry->lpszSourceUrlName] << enumeration.stems[read];
    return true;
}

bool BrowserUrlCache::removeEntry(const QString& stem, const std::string& address)
{
    // The name may have been taken by another entry meanwhile: check before removing.
    if (entryAddress(entryFile(folder_, stem, "_0")) != address)
        return false;
    const bool removed = QFile::remove(entryFile(folder_, stem, "_0"));
    QFile::remove(entryFile(folder_, stem, "_1"));
    QFile::remove(entryFile(folder_, stem, "_s"));
    return removed;
}

bool BrowserUrlCache::DeleteUrlCacheEntry(const char* sourceUrl)
{
    if (!sourceUrl || !*sourceUrl)
        return false;
    const std::string address(sourceUrl);
    bool removed = false;
    if (auto known = handedOut_.find(address); known != handedOut_.end()) {
        for (const QString& stem : known->second)
            removed = removeEntry(stem, address) || removed;
        handedOut_.erase(known);
    }
    if (!removed)
        for (const QString& stem : entryStems())
            removed = removeEntry(stem, address) || removed;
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

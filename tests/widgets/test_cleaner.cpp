// The cleaner window: its layout, its cache layer over entry files in the browser's layout,
// and a press against the real embedded browser loading pages from a loopback server.
#include "app/Forms.h"
#include "cleaner/DelIECache.h"
#include "core/UrlCacheWalk.h"
#include "platform/BrowserProfile.h"
#include "platform/UrlCache.h"
#include "support/Dialogs.h"
#include "support/HttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>

namespace {

// The magic that entryFile writes by default; a file carrying EntryMagic + 1 is not listed, so the
// layer accepts only this value.
constexpr quint64 EntryMagic = 0xfcfb6d1ba7725c30ULL;

// An entry file as the browser writes it: header, key, then some body bytes.
QByteArray entryFile(const QByteArray& key, quint64 magic = EntryMagic, quint32 version = 5, int keyLengthExtra = 0)
{
    // A 24-byte header: an 8-byte magic at 0, a 4-byte version at 8, the key length at 12 and 4
    // bytes at 16, all little-endian, with the last 4 bytes left zero.
    QByteArray bytes(24, '\0');
    auto* header = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint64>(magic, header);
    qToLittleEndian<quint32>(version, header + 8);
    // keyLengthExtra overstates the length so that the key runs past the end of the file, e.g.
    // 1000 more than the key's real size.
    qToLittleEndian<quint32>(quint32(key.size() + keyLengthExtra), header + 12);
    qToLittleEndian<quint32>(0x12345678, header + 16);
    return bytes + key + QByteArray("<html>body</html>");
}

// Records every time the window would have appeared on screen.
class ShowWatch : public QObject {
public:
    // The filter stays installed for the watcher's lifetime, so the watcher must not outlive the
    // window.
    explicit ShowWatch(QWidget* window) { window->installEventFilter(this); }
    int shows = 0;

protected:
    // Returns false so the Show event still reaches the window; only the count is recorded.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

class EntryFolder {
public:
    // temp_ is declared before path_, so temp_ is already built when its path is read here; a
    // given path is used as is and is not removed at the end.
    explicit EntryFolder(const QString& path = QString()) : path_(path.isEmpty() ? temp_.path() : path)
    {
        // Creates any missing parent folders for a given path; for the temporary folder, it
        // already exists.
        QDir().mkpath(path_);
    }
    QString path() const { return path_; }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path_ + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    bool exists(const QString& name) const { return QFile::exists(path_ + QLatin1Char('/') + name); }
    // Lists plain files only, sorted by name, so subfolders such as index-dir are left out.
    QStringList files() const { return QDir(path_).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir temp_;
    QString path_;
};

// The addresses the layer lists, read the way the cleaner reads them.
std::vector<std::string> listed(core::UrlCacheApi& cache)
{
    // Reads entries the two-call way: a null buffer asks for the size, then a buffer of that size
    // receives the record.
    std::vector<std::string> addresses;
    std::uint32_t size = 0;
    cache.FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    std::vector<char> buffer(size);
    auto* entry = reinterpret_cast<core::UrlCacheEntryInfo*>(buffer.data());
    // A probed size of zero means there is no entry, so no enumeration is opened.
    core::UrlCacheHandle handle = size ? cache.FindFirstUrlCacheEntryA(nullptr, entry, &size) : nullptr;
    if (!handle)
        return addresses;
    do {
        addresses.push_back(entry->lpszSourceUrlName);
        size = 0;
        cache.FindNextUrlCacheEntryA(handle, nullptr, &size);
        // At least one byte, so the buffer still has storage when the probe reports zero.
        buffer.assign(std::max<std::uint32_t>(size, 1), 0);
        entry = reinterpret_cast<core::UrlCacheEntryInfo*>(buffer.data());
    } while (size && cache.FindNextUrlCacheEntryA(handle, entry, &size));
    // Each enumeration opened here is closed exactly once.
    EXPECT_TRUE(cache.FindCloseUrlCache(handle));
    return addresses;
}

// The cleaner window's layout, and the fact that creating it does not show it.
TEST(CleanerWindow, LaidOutAsDesignedAndHidden)
{
    Tdelform form;
    // The global delform points at the window most recently built.
    EXPECT_EQ(delform, &form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("清空IE历史数据"));
    EXPECT_EQ(form.size(), QSize(202, 111));
    EXPECT_EQ(form.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_FALSE(form.windowIcon().isNull());
    QToolButton* button = form.SpeedButton4;
    EXPECT_EQ(button->text(), QStringLiteral("清理"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("反馈改进意见"));
    EXPECT_EQ(button->geometry(), QRect(58, 20, 70, 37));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(form.isVisible());
}

// Runs first, before anything has made the browser profile: there is no history object
// then, so the press ends quietly and leaves the cache alone.
TEST(CleanerWindow, PressWithoutABrowserProfileLeavesTheCacheAndShowsNothing)
{
    // Checked before and after the press; a profile made by an earlier test in the same run makes
    // this case impossible, so it is skipped.
    if (platform::browserProfileExists())
        GTEST_SKIP() << "the browser profile exists already";
    // The browser's real cache folder, not a temporary one, so the file is removed by hand at the
    // end.
    EntryFolder folder(platform::browserCacheDataPath());
    folder.write("00000000000000aa_0", entryFile("1/0/http://127.0.0.1:1/kept"));
    testsupport::DialogRecorder dialogs;
    Tdelform form;
    ShowWatch watch(&form);

    // With no profile, the press must leave the entry file in place, show no dialog, never show
    // the window and make no profile.
    form.SpeedButton4->click();

    EXPECT_TRUE(folder.exists("00000000000000aa_0"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(watch.shows, 0);
    EXPECT_FALSE(platform::browserProfileExists()) << "the press made a profile";
    QFile::remove(folder.path() + "/00000000000000aa_0");
}

TEST(BrowserUrlCache, ListsEntriesOfTheKnownLayoutOnly)
{
    // Only files named as 16 hex digits plus "_0" are listed, and only if they have the magic,
    // version 5, a non-empty key that fits inside the file, and a key in the "1/0/" form; for a
    // "_dk_" key the address is its last space-separated part.
    struct File {
        const char* name;
        QByteArray bytes;
        const char* address; // nullptr: no entry
    } files[] = {
        {"0000000000000001_0", entryFile("1/0/http://a.test/page"), "http://a.test/page"},
        {"0000000000000002_0", entryFile("1/0/_dk_http://a.test http://a.test http://b.test/pic.png"),
         "http://b.test/pic.png"},
        {"0000000000000003_0", entryFile("1/0/http://a.test/magic", EntryMagic + 1), nullptr},
        {"0000000000000004_0", entryFile("1/0/http://a.test/version", EntryMagic, 6), nullptr},
        {"0000000000000005_0", entryFile("1/0/http://a.test/cut", EntryMagic, 5, 1000), nullptr},
        {"0000000000000006_0", entryFile("1/0/x").left(10), nullptr},
        {"0000000000000007_0", entryFile(""), nullptr},
        {"0000000000000008_0", entryFile("1/0/http://c.test/?q=%E4%B8%AD"), "http://c.test/?q=%E4%B8%AD"},
        {"0000000000000009_1", entryFile("1/0/http://a.test/stream2"), nullptr},
        {"00000000000000zz_0", entryFile("1/0/http://a.test/badname"), nullptr},
        {"index", QByteArray(40, '\x01'), nullptr},
    };
    // Files are written in name order, and the listing must match wanted in that same order.
    EntryFolder folder;
    std::vector<std::string> wanted;
    for (const auto& f : files) {
        folder.write(f.name, f.bytes);
        if (f.address)
            wanted.push_back(f.address);
    }
    platform::BrowserUrlCache cache(folder.path());
    EXPECT_EQ(listed(cache), wanted);

    // The record: probed size is the record plus the address and its end; a buffer one byte
    // short is refused and told the size again; the address lies inside the buffer.
    std::uint32_t size = 0;
    EXPECT_EQ(cache.FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    const std::uint32_t needed = sizeof(core::UrlCacheEntryInfo) + std::strlen("http://a.test/page") + 1;
    ASSERT_EQ(size, needed);
    std::vector<char> buffer(needed);
    auto* entry = reinterpret_cast<core::UrlCacheEntryInfo*>(buffer.data());
    // A buffer one byte short is refused with a null handle, and size is set back to the full
    // need.
    size = needed - 1;
    EXPECT_EQ(cache.FindFirstUrlCacheEntryA(nullptr, entry, &size), nullptr);
    EXPECT_EQ(size, needed);
    core::UrlCacheHandle handle = cache.FindFirstUrlCacheEntryA(nullptr, entry, &size);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(entry->dwStructSize, sizeof(core::UrlCacheEntryInfo));
    // The address is copied into the caller's buffer right after the record, not kept elsewhere.
    EXPECT_EQ(entry->lpszSourceUrlName, buffer.data() + sizeof(core::UrlCacheEntryInfo));
    EXPECT_STREQ(entry->lpszSourceUrlName, "http://a.test/page");
    EXPECT_TRUE(cache.FindCloseUrlCache(handle));
    // A handle is valid only until its first close; after that, both close and next fail.
    EXPECT_FALSE(cache.FindCloseUrlCache(handle)) << "closed twice";
    EXPECT_FALSE(cache.FindNextUrlCacheEntryA(handle, entry, &size)) << "read from a closed enumeration";
}

TEST(BrowserUrlCache, EmptyOrMissingFolderHasNoEntries)
{
    EntryFolder folder;
    const QString missing = folder.path() + "/missing";
    // An empty folder and a missing one give no entries, and clearing either does nothing.
    for (const QString& path : {folder.path(), missing}) {
        platform::BrowserUrlCache cache(path);
        std::uint32_t size = 0;
        EXPECT_EQ(cache.FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
        EXPECT_EQ(size, 0u);
        core::ClearUrlCache(cache);
    }
    // Clearing the missing folder does not create it.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(BrowserUrlCache, DeleteRemovesThatEntrysFilesAndNothingElse)
{
    // Entry a1 has three files, _0, _1 and _s, and all of them go on delete; b2 is a different
    // entry and stays.
    EntryFolder folder;
    folder.write("00000000000000a1_0", entryFile("1/0/http://a.test/one"));
    folder.write("00000000000000a1_1", "stream 2");
    folder.write("00000000000000a1_s", "sparse");
    folder.write("00000000000000b2_0", entryFile("1/0/http://a.test/two"));
    folder.write("00000000000000b2_1", "stream 2");
    // Names the same address as a1, but version 4 makes it a non-entry, so deleting that address
    // leaves it in place.
    folder.write("00000000000000c3_0", entryFile("1/0/http://a.test/one", EntryMagic, 4)); // not an entry
    folder.write("index", "index");
    platform::BrowserUrlCache cache(folder.path());

    // Deleting a1 leaves four files: b2's two, c3_0 and index.
    EXPECT_TRUE(cache.DeleteUrlCacheEntry("http://a.test/one"));
    EXPECT_EQ(folder.files(), QStringList({"00000000000000b2_0", "00000000000000b2_1", "00000000000000c3_0", "index"}));
    EXPECT_FALSE(cache.DeleteUrlCacheEntry("http://a.test/one")) << "deleted twice";
    // A prefix of an address matches nothing; an empty address and a null one are refused.
    EXPECT_FALSE(cache.DeleteUrlCacheEntry("http://a.test/"));
    EXPECT_FALSE(cache.DeleteUrlCacheEntry(""));
    EXPECT_FALSE(cache.DeleteUrlCacheEntry(nullptr));
    EXPECT_EQ(folder.files().size(), 4);
}

// The walk over the real layer: every entry goes, also two entries of one address (one
// per site with network-isolated caching), and whatever is not an entry stays.
TEST(BrowserUrlCache, TheWalkEmptiesTheFolderOfEntries)
{
    // Files 1 and 2 are two entries with the same address, one with a plain key and one with a
    // "_dk_" key, and both must go.
    EntryFolder folder;
    folder.write("0000000000000001_0", entryFile("1/0/http://a.test/one"));
    folder.write("0000000000000001_1", "stream 2");
    folder.write("0000000000000002_0", entryFile("1/0/_dk_http://x.test http://x.test http://a.test/one"));
    folder.write("0000000000000003_0", entryFile("1/0/http://a.test/magic", EntryMagic + 1));
    folder.write("0000000000000004_0", entryFile("1/0/http://a.test/two"));
    folder.write("0000000000000004_s", "sparse");
    folder.write("index", "index");
    // A folder among the entries must survive the walk.
    QDir(folder.path()).mkdir("index-dir");
    platform::BrowserUrlCache cache(folder.path());

    // Removes every listed entry together with its side files.
    core::ClearUrlCache(cache);

    // Only the wrong-magic file and index remain, and the listing is then empty.
    EXPECT_EQ(folder.files(), QStringList({"0000000000000003_0", "index"}));
    EXPECT_TRUE(QFileInfo(folder.path() + "/index-dir").isDir());
    EXPECT_TRUE(listed(cache).empty());
}

// ---- with the real embedded browser --------------------------------------------------------

bool load(QWebEnginePage* page, const QUrl& url)
{
    // Created before load so a loadFinished signal emitted at once is still caught.
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(url);
    if (!finished.wait(30000))
        return false;
    // The ok flag of the latest loadFinished; false when nothing arrives within 30 seconds.
    return finished.last().at(0).toBool();
}

// Entry files that hold the address anywhere in them.
QStringList filesNaming(const QByteArray& address)
{
    QStringList names;
    // Searches subfolders too, matching the address as raw bytes anywhere in a file.
    QDirIterator it(platform::browserCacheDataPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(address))
            names << file.fileName();
    }
    return names;
}

TEST(Cleaner, PressEmptiesTheBrowsersCacheAndHistoryOfLoadedPages)
{
    const QList<QByteArray> paths = {"/one", "/two", "/three"};
    // Unknown paths get 404; the three known pages carry max-age=3600 so the browser may store
    // them in its cache.
    testsupport::HttpServer server([&](const testsupport::HttpRequest& request) {
        testsupport::HttpResponse response;
        if (!paths.contains(request.target)) {
            response.status = 404;
            return response;
        }
        response.headers = {{"Cache-Control", "max-age=3600"}};
        response.body = "<html><body><p>page " + request.target + "</p></body></html>";
        return response;
    });
    // A loopback address on the server's port; url and served build on it.
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.port());
    auto url = [&](const QByteArray& path) { return QUrl(QString::fromLatin1(base + path)); };
    auto served = [&](const QByteArray& path) {
        for (const auto& request : server.requests())
            if (request.target == path)
                return true;
        return false;
    };

    // The program's own profile, the one the cleaner press clears.
    QWebEngineProfile* profile = platform::browserProfile();
    QWebEngineView view;
    // Parented to view, so it is deleted with the view.
    auto* page = new QWebEnginePage(profile, &view);
    view.setPage(page);
    testsupport::DialogRecorder dialogs;
    Tdelform form;
    ShowWatch watch(&form);

    // Each page must load successfully before the cache and history can be checked.
    for (const QByteArray& path : paths)
        ASSERT_TRUE(load(page, url(path))) << path.constData();
    for (const QByteArray& path : paths) {
        // Cache files and visited links are written asynchronously, so both are polled for up to
        // 30 seconds each.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !filesNaming(base + path).isEmpty(); }, 30000))
            << "no cache entry for " << path.constData();
        EXPECT_TRUE(QTest::qWaitFor([&] { return profile->visitedLinksContainsUrl(url(path)); }, 30000))
            << "not a visited link: " << path.constData();
    }
    // Without a press, a page seen before comes from the cache, not from the server.
    server.clearRequests();
    // Loading /one again must come from the cache; otherwise the checks after the press could not
    // show that the cache was emptied.
    ASSERT_TRUE(load(page, url("/one")));
    ASSERT_FALSE(served("/one")) << "the browser did not use its cache, so this test proves nothing";
    ASSERT_TRUE(page->history()->canGoBack());

    // After the press, no file names any of the pages, no page is a visited link, and history
    // holds only the current entry.
    form.SpeedButton4->click();

    for (const QByteArray& path : paths) {
        EXPECT_EQ(filesNaming(base + path), QStringList()) << path.constData();
        EXPECT_FALSE(profile->visitedLinksContainsUrl(url(path))) << path.constData();
    }
    // Going back is no longer possible, and history holds a count of exactly 1.
    EXPECT_FALSE(page->history()->canGoBack());
    EXPECT_EQ(page->history()->count(), 1);

    // Every page goes to the server again ("/one" last: a load of the current page would be
    // a reload, which asks the server anyway).
    server.clearRequests();
    // Each page must now be fetched from the server again.
    for (const QByteArray& path : {QByteArray("/two"), QByteArray("/three"), QByteArray("/one")}) {
        ASSERT_TRUE(load(page, url(path))) << path.constData();
        EXPECT_TRUE(served(path)) << path.constData() << " came from the cache";
    }

    // A second press clears what the first run loaded since.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filesNaming(base + "/one").isEmpty(); }, 30000));
    form.SpeedButton4->click();
    // The second press removes the entry that the reload of /one wrote after the first press.
    EXPECT_EQ(filesNaming(base + "/one"), QStringList());

    // Across both presses, no dialog was shown and the cleaner window never appeared.
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(watch.shows, 0);
    EXPECT_FALSE(form.isVisible());
}

} // namespace

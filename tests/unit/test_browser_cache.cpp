// The cache layer over real files: nothing on disk may hold up the walk (it runs on the
// interface thread), no link is followed or removed, and entries that cannot be deleted
// cost the walk no more than a few reads each. Walks that could hang or need fewer rights
// run in a forked child; this program starts no threads, so forking is safe here.
#include "core/UrlCacheWalk.h"
#include "platform/UrlCache.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t EntryMagic = 0xfcfb6d1ba7725c30ULL;
constexpr unsigned ChildSeconds = 10; // a walk over a few files takes milliseconds

// An entry's "_0" file as the browser writes it: header, key, then some body bytes.
std::string entryBytes(const std::string& key)
{
    std::string bytes(24, '\0');
    auto put = [&](std::size_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    put(0, EntryMagic, 8);
    put(8, 5, 4);
    put(12, key.size(), 4);
    put(16, 0x12345678, 4);
    return bytes + key + "<html>body</html>";
}

std::string entryKey(const std::string& address) { return "1/0/" + address; }

// A temporary folder that an unprivileged child can reach too.
class Scratch {
public:
    Scratch()
    {
        std::string path = (fs::temp_directory_path() / "browser-cache-XXXXXX").string();
        if (!::mkdtemp(path.data()))
            throw std::runtime_error("no temporary folder");
        root_ = path;
        fs::permissions(root_, fs::perms(0755));
    }
    ~Scratch()
    {
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms(0755), ignored);
        fs::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string root() const { return root_.string(); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }

    void folder(const std::string& name) const { fs::create_directories(root_ / name); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    void link(const std::string& target, const std::string& name) const
    {
        fs::create_symlink(root_ / target, root_ / name);
    }
    void pipe(const std::string& name) const
    {
        if (::mkfifo(path(name).c_str(), 0644) != 0)
            throw std::runtime_error("no named pipe");
    }
    // Whatever is at name, not following a link.
    bool exists(const std::string& name) const
    {
        struct stat status {};
        return ::lstat(path(name).c_str(), &status) == 0;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(root_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names(const std::string& folder) const
    {
        std::vector<std::string> out;
        for (const auto& file : fs::directory_iterator(root_ / folder))
            out.push_back(file.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path root_;
};

int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Runs work in a forked child that is killed after ChildSeconds. With unprivilegedIn, the
// child moves into that folder (nobody may not reach a temporary folder's parents) and a
// root child then becomes nobody, for whom a folder of root's is read-only. The child's
// answer is its exit code: 0 when work found nothing amiss.
std::string inChild(const std::function<int()>& work, const std::string& unprivilegedIn = {})
{
    if (threadCount() != 1)
        return "not forked: this program has started threads";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::alarm(ChildSeconds);
        if (!unprivilegedIn.empty()
            && (::chdir(unprivilegedIn.c_str()) != 0
                || (::geteuid() == 0
                    && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
                        || ::setresuid(65534, 65534, 65534) != 0))))
            ::_exit(100);
        int answer = 101;
        try {
            answer = work();
        } catch (...) {
        }
        ::_exit(answer);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "still running after " + std::to_string(ChildSeconds) + " s: it hung"
                                           : "killed by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == 100)
        return "could not become nobody in " + unprivilegedIn;
    if (WEXITSTATUS(status) == 101)
        return "an error left the walk";
    return WEXITSTATUS(status) == 0 ? "" : "answered " + std::to_string(WEXITSTATUS(status));
}

// Opens seen in one folder, by name ("" for the folder itself). Closes are watched too: a
// walk closes each file before it opens it again, so no two events in a row are alike and
// inotify, which merges only like events in a row, merges none of them.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE) < 0)
            throw std::runtime_error("no inotify watch on " + folder);
    }
    ~OpenWatch() { ::close(fd_); }

    // Reads what has come in so far.
    void collect()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t got;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    overflowed = true;
                if (event->mask & IN_OPEN)
                    ++opens[event->len ? std::string(event->name) : std::string()];
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::map<std::string, int> opens;
    bool overflowed = false;

private:
    int fd_;
};

int walk(const std::string& folder)
{
    platform::BrowserUrlCache cache(QString::fromStdString(folder));
    core::ClearUrlCache(cache);
    return 0;
}

// ---- links and pipes ----------------------------------------------------------------------

TEST(BrowserCacheOnDisk, LinksAndPipesNamedLikeEntriesAreNeitherFollowedNorRemoved)
{
    Scratch scratch;
    scratch.folder("elsewhere");
    scratch.pipe("elsewhere/pipe");
    const std::string linkedEntry = entryBytes(entryKey("http://b.test/linked"));
    scratch.write("elsewhere/0000000000000099_0", linkedEntry);
    scratch.write("elsewhere/stream", "stream 2");

    enum Kind { Entry, Stream, Link, Pipe, Folder };
    const struct {
        const char* name;
        Kind kind;
        const char* target; // of a link, below the scratch folder
        bool removed;
    } files[] = {
        {"0000000000000001_0", Entry, nullptr, true},
        {"0000000000000001_1", Stream, nullptr, true},
        {"0000000000000002_0", Entry, nullptr, true},
        {"0000000000000002_1", Link, "elsewhere/stream", false},
        {"0000000000000002_s", Pipe, nullptr, false},
        {"00000000000000f2_0", Link, "elsewhere/pipe", false},
        {"00000000000000f3_0", Link, "elsewhere/0000000000000099_0", false},
        {"00000000000000f4_0", Pipe, nullptr, false},
        {"00000000000000f5_0", Folder, nullptr, false},
        {"00000000000000f6_0", Link, "elsewhere", false},
        {"0000000000000007_0", Entry, nullptr, true},
    };
    scratch.folder("Cache_Data");
    int entries = 0;
    for (const auto& file : files) {
        const std::string name = std::string("Cache_Data/") + file.name;
        switch (file.kind) {
        case Entry:
            scratch.write(name, entryBytes(entryKey("http://a.test/" + std::to_string(++entries))));
            break;
        case Stream:
            scratch.write(name, "stream 2");
            break;
        case Link:
            scratch.link(file.target, name);
            break;
        case Pipe:
            scratch.pipe(name);
            break;
        case Folder:
            scratch.folder(name);
            break;
        }
    }
    OpenWatch elsewhere(scratch.path("elsewhere"));

    const std::string outcome = inChild([&] {
        walk(scratch.path("Cache_Data"));
        // A delete outside a walk reads the folder on its own.
        platform::BrowserUrlCache cache(QString::fromStdString(scratch.path("Cache_Data")));
        return cache.DeleteUrlCacheEntry("http://b.test/linked") ? 1 : 0;
    });

    EXPECT_EQ(outcome, "");
    for (const auto& file : files)
        EXPECT_EQ(scratch.exists(std::string("Cache_Data/") + file.name), !file.removed) << file.name;
    elsewhere.collect();
    EXPECT_TRUE(elsewhere.opens.empty()) << "a link's target was opened: " << elsewhere.opens.begin()->first;
    EXPECT_EQ(scratch.read("elsewhere/0000000000000099_0"), linkedEntry);
    EXPECT_EQ(scratch.read("elsewhere/stream"), "stream 2");
    EXPECT_TRUE(scratch.exists("elsewhere/pipe"));
}

// The entry folder is opened as it is named; anything but a real folder is no cache.
TEST(BrowserCacheOnDisk, AnEntryFolderThatIsNoFolderHasNoEntries)
{
    const struct {
        const char* what;
        std::function<void(const Scratch&)> make;
    } cases[] = {
        {"a link to a folder of entries", [](const Scratch& s) { s.link("elsewhere", "Cache_Data"); }},
        {"a link to a named pipe", [](const Scratch& s) { s.link("elsewhere/pipe", "Cache_Data"); }},
        {"a named pipe", [](const Scratch& s) { s.pipe("Cache_Data"); }},
        {"a regular file", [](const Scratch& s) { s.write("Cache_Data", entryBytes(entryKey("http://a.test/1"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.folder("elsewhere");
        scratch.pipe("elsewhere/pipe");
        scratch.write("elsewhere/0000000000000001_0", entryBytes(entryKey("http://a.test/1")));
        scratch.write("elsewhere/0000000000000001_1", "stream 2");
        scratch.write("elsewhere/0000000000000002_0", entryBytes(entryKey("http://a.test/2")));
        c.make(scratch);
        const std::vector<std::string> before = scratch.names("elsewhere");

        const std::string outcome = inChild([&] {
            platform::BrowserUrlCache cache(QString::fromStdString(scratch.path("Cache_Data")));
            std::uint32_t size = 0;
            cache.FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
            if (size != 0)
                return 1; // an entry was listed
            core::ClearUrlCache(cache);
            return cache.DeleteUrlCacheEntry("http://a.test/2") ? 2 : 0;
        });

        EXPECT_EQ(outcome, "");
        EXPECT_EQ(scratch.names("elsewhere"), before);
        EXPECT_TRUE(scratch.exists("Cache_Data"));
    }
}

// ---- entries that cannot be deleted ---------------------------------------------------------

// Each failed delete once made the walk list the folder and read every entry again, so a
// walk over n such entries read n * n files. Now each entry is read a few times, and the
// folder is listed a few times per walk, whatever n is.
TEST(BrowserCacheOnDisk, EntriesThatCannotBeDeletedAreReadAFewTimesEach)
{
    constexpr int Entries = 60;
    Scratch scratch;
    scratch.folder("Cache_Data");
    std::vector<std::string> names;
    for (int i = 1; i <= Entries; ++i) {
        char stem[17];
        std::snprintf(stem, sizeof stem, "%016x", i);
        scratch.write(std::string("Cache_Data/") + stem + "_0", entryBytes(entryKey("http://a.test/" + std::to_string(i))));
        scratch.write(std::string("Cache_Data/") + stem + "_1", "stream 2");
        names.push_back(std::string(stem) + "_0");
        names.push_back(std::string(stem) + "_1");
    }
    std::sort(names.begin(), names.end());
    // Read-only for its owner, and root's folder for nobody.
    fs::permissions(scratch.path("Cache_Data"), fs::perms(0555));
    OpenWatch watch(scratch.path("Cache_Data"));

    const std::string outcome = inChild([] { return walk("Cache_Data"); }, scratch.root());

    ASSERT_EQ(outcome, "");
    ASSERT_EQ(scratch.names("Cache_Data"), names) << "the deletes did not fail, so this shows nothing";
    watch.collect();
    ASSERT_FALSE(watch.overflowed) << "far too many reads";
    EXPECT_LE(watch.opens[""], 3) << "folder listings";
    for (const std::string& name : names) {
        if (!name.ends_with("_0"))
            continue;
        EXPECT_GE(watch.opens[name], 1) << name << " was never read";
        EXPECT_LE(watch.opens[name], 4) << name;
    }
}

} // namespace

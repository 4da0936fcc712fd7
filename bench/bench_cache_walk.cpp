// The cleaner's walk over a browser cache folder of 1,000 and 2,000 entries that cannot be
// deleted (entries the browser holds, or a folder the user may not write). Goal: the time
// grows with the number of entries, not with its square.
//
// The folder is read-only for its owner; as root, each walk runs in a child that has become
// nobody, since root may delete anyway. Only the walk itself is timed, inside the child.
#include "core/UrlCacheWalk.h"
#include "platform/UrlCache.h"

#include <benchmark/benchmark.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string entryBytes(const std::string& address)
{
    const std::string key = "1/0/" + address;
    std::string bytes(24, '\0');
    auto put = [&](std::size_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    put(0, 0xfcfb6d1ba7725c30ULL, 8);
    put(8, 5, 4);
    put(12, key.size(), 4);
    return bytes + key + std::string(2000, 'x');
}

// <temporary>/Cache_Data with n entries of two files each, read-only.
class UndeletableCache {
public:
    explicit UndeletableCache(int entries) : entries_(entries)
    {
        std::string path = (fs::temp_directory_path() / "cache-walk-XXXXXX").string();
        if (!::mkdtemp(path.data()))
            return;
        root_ = path;
        fs::permissions(root_, fs::perms(0755));
        fs::create_directory(root_ / "Cache_Data");
        for (int i = 0; i < entries; ++i) {
            char stem[17];
            std::snprintf(stem, sizeof stem, "%016x", 0x1000 + i);
            std::ofstream(root_ / "Cache_Data" / (std::string(stem) + "_0"), std::ios::binary)
                << entryBytes("http://www.baidu.com/s?wd=" + std::to_string(i));
            std::ofstream(root_ / "Cache_Data" / (std::string(stem) + "_1"), std::ios::binary) << "stream 2";
        }
        fs::permissions(root_ / "Cache_Data", fs::perms(0555));
    }
    ~UndeletableCache()
    {
        std::error_code ignored;
        fs::permissions(root_ / "Cache_Data", fs::perms(0755), ignored);
        fs::remove_all(root_, ignored);
    }
    bool intact() const
    {
        std::error_code error;
        int files = 0;
        for (fs::directory_iterator it(root_ / "Cache_Data", error), end; !error && it != end; it.increment(error))
            ++files;
        return !error && files == 2 * entries_;
    }

    // Seconds the walk took, or a negative number when it could not run as told.
    double walkInChild() const
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            if (::chdir(root_.c_str()) != 0
                || (::geteuid() == 0
                    && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
                        || ::setresuid(65534, 65534, 65534) != 0)))
                ::_exit(1);
            platform::BrowserUrlCache cache(QStringLiteral("Cache_Data"));
            const auto start = std::chrono::steady_clock::now();
            core::ClearUrlCache(cache);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const bool written = ::write(pipe[1], &seconds, sizeof seconds) == sizeof seconds;
            ::_exit(written ? 0 : 1);
        }
        ::close(pipe[1]);
        double seconds = -1;
        if (child < 0 || ::read(pipe[0], &seconds, sizeof seconds) != sizeof seconds)
            seconds = -1;
        ::close(pipe[0]);
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
        return status == 0 ? seconds : -1;
    }

private:
    int entries_;
    fs::path root_;
};

void BM_WalkOverUndeletableEntries(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const UndeletableCache cache(entries);
    if (!cache.intact()) {
        state.SkipWithError("could not make the cache folder");
        return;
    }
    for (auto _ : state) {
        const double seconds = cache.walkInChild();
        if (seconds < 0) {
            state.SkipWithError("the walk could not run without the right to delete");
            return;
        }
        state.SetIterationTime(seconds);
    }
    if (!cache.intact())
        state.SkipWithError("entries were deleted, so this measured something else");
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_WalkOverUndeletableEntries)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

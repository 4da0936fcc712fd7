// New files beside a target: their names, their making and locking, and the clearing of
// what cut-off saves left.
#include "core/NewFileBeside.h"

#include "core/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core::filewrite {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// New files beside a target carry a mark that no person or other program gives a file by
// accident: the target's name, a tag of this program's own and a random ending of letters
// and digits, as in ".daruzizovavev.ini.mobilesearch-save-Ab3dE9xQ". Only files that carry
// the mark of a target are ever taken away beside it.
constexpr const char* SaveTag = ".mobilesearch-save-";
constexpr size_t RandomEndLength = 8;

// A target's name as its new files carry it: whole where it is short, so that the new
// file's name fits on any disk; a longer one is cut and carries a checksum of the whole
// name after the cut, so that two names that begin alike never share their new files.
// The cut falls between whole UTF-8 characters: disks such as exFAT and NTFS refuse a name
// that is not valid UTF-8.
std::string nameInMark(const std::string& name)
{
    constexpr size_t Whole = 64, Cut = 47;
    if (name.size() <= Whole)
        return name;
    size_t cut = Cut;
    // A character is at most four bytes: no more than three of them follow its first.
    for (int back = 0; back < 3 && (uint8_t(name[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    uint64_t sum = 0xcbf29ce484222325; // FNV-1a, fixed for good: later saves must find the same mark
    for (const char c : name)
        sum = (sum ^ uint8_t(c)) * 0x100000001b3;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    return name.substr(0, cut) + "~" + hex;
}

// The name of a new file beside target, without its random ending.
std::string stemBeside(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return folderOf(target) + "/." + nameInMark(target.substr(slash == std::string::npos ? 0 : slash + 1)) + SaveTag;
}

std::string randomEnd()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    std::string end;
    for (uint64_t bits = random(), i = 0; i < RandomEndLength; ++i, bits /= 62)
        end += letters[bits % 62];
    return end;
}

// A write holds its new file locked from its making to its end: that tells it from the
// leftover of a write that was cut off. Where the file system has no locks, the new file
// goes unlocked and no leftover is ever taken away there.
void lockWhileWriting(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// An unnamed file is named through the process's descriptor folder.
bool unnamedFilesCanBeNamed()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

} // namespace

int createBeside(const std::string& target, mode_t mode, std::string& name)
{
    const std::string stem = stemBeside(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + randomEnd();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            name = candidate;
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void removeLeftovers(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = stemBeside(target).substr(folder.size() + 1);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + RandomEndLength && name.compare(0, prefix.size(), prefix) == 0 &&
                std::all_of(name.begin() + ptrdiff_t(prefix.size()), name.end(),
                            [](char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }))
                names.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    const auto isLoneFile = [](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; };
    for (const std::string& name : names) {
        struct stat named {}, held {};
        if (::lstat(name.c_str(), &named) != 0 || !isLoneFile(named))
            continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor fd(::open(name.c_str(), O_RDONLY | flags));
        if (!fd)
            fd = ::open(name.c_str(), O_WRONLY | flags);
        // Locked by nobody, and the name still stands for the file locked: a running write
        // holds its new file locked from before the file has a name.
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &held) == 0 && isLoneFile(held) &&
            ::lstat(name.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(name.c_str());
    }
}

bool NewFile::make(const std::string& target, mode_t mode)
{
    if (unnamedFilesCanBeNamed()) {
        fd_ = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_) {
            lockWhileWriting(fd_.get());
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd_ = createBeside(target, mode, name_);
        if (!fd_)
            return false;
        lockWhileWriting(fd_.get());
        // Another write may have taken it for a leftover before the lock: then it has no
        // name any more, and another one is made. One that cannot be looked at is removed
        // at once: nothing else would take it away.
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) {
            const int err = errno;
            discard();
            errno = err;
            return false;
        }
        if (st.st_nlink > 0)
            return true;
        name_.clear();
    }
    fd_.close();
    errno = EEXIST;
    return false;
}

bool NewFile::giveName(const std::string& target)
{
    if (!name_.empty())
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    const std::string stem = stemBeside(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + randomEnd();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool NewFile::renameOver(const std::string& target)
{
    if (::rename(name_.c_str(), target.c_str()) != 0)
        return false;
    name_.clear();
    return true;
}

void NewFile::dropName()
{
    if (!name_.empty() && (::unlink(name_.c_str()) == 0 || errno == ENOENT))
        name_.clear();
}

void NewFile::discard()
{
    if (fd_) {
        dropName();
        struct stat own {};
        if (!name_.empty() && ::fstat(fd_.get(), &own) == 0) {
            dev_ = own.st_dev;
            ino_ = own.st_ino;
        }
        fd_.close();
    }
    if (!name_.empty() && ino_ != 0 && removeClosedName())
        name_.clear();
}

bool NewFile::removeClosedName() const
{
    // Unlocked now, it may have been taken for a leftover; no other file is ever removed.
    struct stat named {};
    if (::lstat(name_.c_str(), &named) != 0)
        return errno == ENOENT;
    if (named.st_dev != dev_ || named.st_ino != ino_)
        return true;
    return ::unlink(name_.c_str()) == 0 || errno == ENOENT;
}

void syncFolder(const std::string& folder, int file)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool ok = dir ? ::fsync(dir.get()) == 0 || errno == EINVAL : ::syncfs(file) == 0;
    if (!ok)
        throw inOutError(errno);
}

} // namespace core::filewrite

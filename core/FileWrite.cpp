// Writing a stored file. The content replaces the file whole through a new file beside it,
// where the new file can carry all that a plain write into the old one keeps; otherwise it
// is written into the file itself. Either way, a write that fails leaves the old file.
#include "core/StoredFiles.h"

#include "core/Descriptor.h"
#include "core/Errors.h"

#include <algorithm>
#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace core {
namespace {

// Writes the whole of data: at offset, or where the descriptor stands when offset is -1
// (a pipe or a device). Returns false with errno set; done counts the bytes written.
bool writeAll(int fd, const char* data, size_t size, off_t offset = -1, size_t* done = nullptr)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = offset < 0 ? ::write(fd, data + written, size - written)
                                     : ::pwrite(fd, data + written, size - written, offset + off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            break;
        }
        written += size_t(n);
    }
    if (done)
        *done = written;
    return written == size;
}

// Reads the first size bytes of the file; fewer where it ends before. False with errno set.
bool readAll(int fd, size_t size, std::string& bytes)
{
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: symbolic links are followed, also to a name that does not
// exist yet, where a plain write would create the file. As many links are followed as the
// system itself follows in one path. Only a name that does not exist ends the way; any
// other failure to look at one (an I/O error, a network folder gone stale) is the write's.
std::string followLinks(const std::string& path)
{
    constexpr int MaxLinks = 40;
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return current;
            throw inOutError(errno);
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        if (hops == MaxLinks)
            throw inOutError(ELOOP);
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0)
            throw inOutError(errno);
        if (static_cast<size_t>(n) >= target.size())
            continue; // the link changed since it was looked at
        target.resize(static_cast<size_t>(n));
        current = !target.empty() && target[0] == '/' ? target : folderOf(current) + "/" + target;
    }
}

// New files beside a target are named after it: hidden, short enough beside any target,
// and told apart by a random ending of this many letters and digits.
constexpr size_t RandomEndLength = 8;

// The name of a new file beside target, without its random ending.
std::string stemBeside(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return folderOf(target) + "/." + target.substr(slash == std::string::npos ? 0 : slash + 1, 64) + ".";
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

// Makes a new file beside target under a name no file has, as a plain create with mode
// makes it: the umask or the folder's default access list apply. -1 with errno set.
int createBeside(const std::string& target, mode_t mode, std::string& name)
{
    const std::string stem = stemBeside(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + randomEnd();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A write holds its new file locked from its making to its end: that tells it from the
// leftover of a write that was cut off. Where the file system has no locks, the new file
// goes unlocked and no leftover is ever taken away there.
void lockWhileWriting(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Removes what writes of target that were cut off (killed, or stopped by a power cut) left
// beside it: files under its new files' names that no running write holds locked. Nothing
// here is the write's error.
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

// A new file beside a target: the one that replaces it, or the scratch file of a room check.
// Where the system allows, it has no name while it is written and gets one just before the
// rename, so a write cut off before that leaves nothing; elsewhere it is made under its name
// at once, and a later write removes it.
class NewFile {
public:
    // False with errno set.
    bool make(const std::string& target, mode_t mode)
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
            // Another write may have taken it for a leftover before the lock.
            struct stat st {};
            if (::fstat(fd_.get(), &st) == 0 && st.st_nlink > 0)
                return true;
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Gives an unnamed file its name beside target. False with errno set.
    bool giveName(const std::string& target)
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

    // Takes the file's name away; it stays open.
    void dropName()
    {
        if (!name_.empty())
            ::unlink(name_.c_str());
        name_.clear();
    }

    // Removes what was made.
    void discard()
    {
        dropName();
        fd_.close();
    }

    // False with errno set when closing reports a delayed write's failure.
    bool close() { return fd_.close(); }

private:
    // An unnamed file is named through the process's descriptor folder.
    static bool unnamedFilesCanBeNamed()
    {
        static const bool can = ::access("/proc/self/fd", X_OK) == 0;
        return can;
    }

    Descriptor fd_;
    std::string name_;
};

// Makes what was renamed or created in folder last: without it a crash soon after can
// bring the old file back, or leave the temporary one. Where the folder cannot be opened
// (the user may write and enter it, not read it), the whole file system is synced through
// file, a descriptor of the file written.
void syncFolder(const std::string& folder, int file)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool ok = dir ? ::fsync(dir.get()) == 0 || errno == EINVAL : ::syncfs(file) == 0;
    if (!ok)
        throw inOutError(errno);
}

bool isPermissionError(int err) { return err == EACCES || err == EPERM; }
bool isOutOfRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// ---- Writing into the file ---------------------------------------------------------------

// The largest file this process may write, as the file size limit sets it.
rlim_t fileSizeLimit()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

// File systems that overwrite a file's blocks where they lie (ext2, ext3 and ext4 share a
// magic number): there, reserving the new length is all the room an overwrite needs.
bool overwritesInPlace(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && (fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC);
}

// Cuts the file to length. A cut that fails is tried again once what the file holds was
// flushed: a copy-on-write disk may need room for the cut itself, which a flush can free.
// False with errno set when every try failed.
bool cutTo(int fd, off_t length)
{
    for (int attempt = 0;; ++attempt) {
        if (::ftruncate(fd, length) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (attempt == 4)
            return false;
        const int err = errno;
        (void)::fsync(fd);
        errno = err;
    }
}

// Makes sure the disk has room for the whole new content before a byte of the old file is
// overwritten. A copy-on-write file system needs new room for every block it overwrites,
// which no reservation gives and its free-space figure does not tell: so the content is
// written once into a scratch file on the same disk and dropped again, or, where none can
// be made there, past the file's own end and cut off again. False with errno set.
bool makeSureOfRoom(int fd, const std::string& target, const std::string& content, const struct stat& st)
{
    NewFile scratch;
    const bool made = scratch.make(target, 0600);
    scratch.dropName(); // where it got one, it needs none
    struct stat where {};
    if (made && ::fstat(scratch.fd(), &where) == 0 && where.st_dev == st.st_dev)
        return writeAll(scratch.fd(), content.data(), content.size(), 0);

    // Past the end of the file itself, where the file size limit leaves room for that.
    if (rlim_t(st.st_size) + content.size() > fileSizeLimit())
        return true;
    const bool ok = writeAll(fd, content.data(), content.size(), st.st_size);
    const int err = errno;
    if (!cutTo(fd, st.st_size))
        return false;
    errno = err;
    return ok;
}

// After a write into the file failed: the old bytes go back over all that changed (the
// first `changed` bytes, or the whole old content once the file was cut), and a file left
// longer is cut to its old length again. errno stays that of the failure.
void putBack(int fd, const std::string& oldBytes, size_t changed, off_t oldSize)
{
    const int err = errno;
    writeAll(fd, oldBytes.data(), std::min(changed, oldBytes.size()), 0);
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > oldSize)
        cutTo(fd, oldSize);
    (void)::fsync(fd);
    errno = err;
}

// Writes a regular file's new content over its old one so that a write that fails leaves
// the old content: a length past the file size limit is refused at once, the room for the
// new content is reserved (and, on disks that need it, made sure of), the part past the old
// end goes first, and all the old bytes are kept to be put back should a later step fail.
// Without read access to the file (oldBytes cannot be kept) the steps before the overwrite
// still stand. Returns false with errno set.
bool overwriteRegular(int fd, bool readable, const std::string& target, const std::string& content,
                      const struct stat& st)
{
    const off_t oldSize = st.st_size;
    const off_t newSize = off_t(content.size());
    const size_t common = size_t(std::min(oldSize, newSize));
    if (rlim_t(newSize) > fileSizeLimit()) {
        errno = EFBIG;
        return false;
    }
    // All the old bytes: the part overwritten and the part a shorter content cuts off.
    std::string oldBytes;
    if (readable && !readAll(fd, size_t(oldSize), oldBytes))
        return false;
    if (newSize > 0 && !overwritesInPlace(fd) && !makeSureOfRoom(fd, target, content, st))
        return false;
    if (newSize > 0) {
        // Also takes the holes of a sparse file, which the overwrite would need.
        int rc;
        do
            rc = ::fallocate(fd, 0, 0, newSize);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            putBack(fd, oldBytes, 0, oldSize);
            return false;
        }
    }
    if (newSize > oldSize &&
        !writeAll(fd, content.data() + oldSize, size_t(newSize - oldSize), oldSize)) {
        putBack(fd, oldBytes, 0, oldSize);
        return false;
    }
    size_t overwritten = 0;
    if (!writeAll(fd, content.data(), common, 0, &overwritten)) {
        putBack(fd, oldBytes, overwritten, oldSize);
        return false;
    }
    if ((newSize < oldSize && ::ftruncate(fd, newSize) != 0) || ::fsync(fd) != 0) {
        putBack(fd, oldBytes, size_t(oldSize), oldSize);
        return false;
    }
    return true;
}

// Writes into the file itself, as a plain write does: the way for devices and pipes, for
// files with several names, and where the file cannot be replaced by a new one. A regular
// file keeps its old content when the write fails; one made here and not written is
// removed again.
void writeInPlace(const std::string& target, const std::string& content)
{
    // Not blocking: a pipe nobody reads gives an error instead of freezing the program.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    bool created = false;
    struct stat st {};
    // A regular file is opened for reading too, so its old bytes can be put back.
    if (::stat(target.c_str(), &st) != 0 && errno != ENOENT)
        throw inOutError(errno);
    const bool regular = S_ISREG(st.st_mode);
    Descriptor fd(regular ? ::open(target.c_str(), O_RDWR | flags) : -1);
    const bool readable = bool(fd);
    if (!fd)
        fd = ::open(target.c_str(), O_WRONLY | flags);
    if (!fd && errno == ENOENT) {
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | flags, 0666);
        created = bool(fd);
    }
    if (!fd)
        throw inOutError(errno);
    bool ok = ::fstat(fd.get(), &st) == 0;
    if (ok) {
        ok = S_ISREG(st.st_mode) ? overwriteRegular(fd.get(), readable, target, content, st)
                                 : writeAll(fd.get(), content.data(), content.size());
    }
    if (ok && created)
        syncFolder(folderOf(target), fd.get());
    int err = errno;
    if (!fd.close() && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (created)
            ::unlink(target.c_str());
        throw inOutError(err);
    }
}

// ---- Replacing the file ------------------------------------------------------------------

struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

// Where a write of path lands, and whether it can happen at all. Raises what a plain
// write would fail with.
Target writeTarget(const std::string& path)
{
    Target t;
    t.path = followLinks(path);
    // Only a file that is not there is made anew; one that cannot be looked at is not
    // taken for missing.
    if (::stat(t.path.c_str(), &t.st) != 0) {
        if (errno != ENOENT)
            throw inOutError(errno);
        return t;
    }
    t.exists = true;
    if (S_ISDIR(t.st.st_mode))
        throw inOutError(EISDIR);
    // A file without write permission is refused, also for the administrator, who could
    // otherwise replace it.
    if (S_ISREG(t.st.st_mode) && isReadOnlyFile(t.path))
        throw inOutError(EACCES);
    return t;
}

// Extended attributes travel as they are, access lists included (the system keeps them as
// attributes too); only those the system's table says never to copy stay behind.
int isCarried(const char* name, struct error_context* context)
{
    return attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// The flags (as chattr sets them) a new file takes over. Append-only and immutable files
// are not replaced: they are written into, which fails as a plain write does.
constexpr int CarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                             FS_NOATIME_FL | FS_NOCOMP_FL | FS_NOTAIL_FL | FS_NOCOW_FL;
constexpr const char* AccessList = "system.posix_acl_access";

// Gives the new file what the old one carries that a plain write into it would keep: owner,
// group, permissions, access list, extended attributes and flags. False where one of them
// cannot be carried over: then the old file is written into instead.
bool carryOver(const Target& old, int fd)
{
    Descriptor from(::open(old.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!from)
        return false; // what it carries cannot be read
    // The folder's default access list may have given the new file one the old has not.
    if (::fgetxattr(from.get(), AccessList, nullptr, 0) < 0 && errno == ENODATA &&
        ::fremovexattr(fd, AccessList) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
        return false;
    const mode_t mode = old.st.st_mode & 07777;
    struct stat now {};
    if (::fchmod(fd, mode) != 0 || ::fstat(fd, &now) != 0)
        return false;
    // Changing the owner drops the set-id bits: the permissions are set once more after.
    if ((now.st_uid != old.st.st_uid || now.st_gid != old.st.st_gid) &&
        (::fchown(fd, old.st.st_uid, old.st.st_gid) != 0 || ::fchmod(fd, mode) != 0))
        return false;
    if (attr_copy_fd(old.path.c_str(), from.get(), old.path.c_str(), fd, isCarried, nullptr) != 0)
        return false;

    int oldFlags = 0;
    if (::ioctl(from.get(), FS_IOC_GETFLAGS, &oldFlags) != 0)
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL; // none on this disk
    if (oldFlags & (FS_APPEND_FL | FS_IMMUTABLE_FL))
        return false;
    int newFlags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &newFlags) != 0)
        return false;
    const int wanted = (newFlags & ~CarriedFlags) | (oldFlags & CarriedFlags);
    return wanted == newFlags || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
}

} // namespace

void checkWritable(const std::string& path)
{
    const Target t = writeTarget(path);
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        const int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            throw inOutError(errno);
        ::close(fd);
        return;
    }
    if (t.exists)
        return; // writable, as writeTarget found
    // A new file must be creatable in its folder.
    std::string probe;
    const int fd = createBeside(t.path, 0600, probe);
    if (fd < 0)
        throw inOutError(errno);
    ::close(fd);
    ::unlink(probe.c_str());
}

void writeFileReplacing(const std::string& path, const std::string& content)
{
    const Target t = writeTarget(path);
    // A device or a pipe cannot be replaced by a file, and a file with several names would
    // lose the others: those are written into.
    if (t.exists && (!S_ISREG(t.st.st_mode) || t.st.st_nlink > 1)) {
        writeInPlace(t.path, content);
        return;
    }

    removeLeftovers(t.path);

    // A new file is made as a plain create makes it; one that replaces a file is closed to
    // others until it carries the old one's permissions.
    NewFile file;
    if (!file.make(t.path, t.exists ? 0600 : 0666)) {
        // No new file can be made beside it (a folder the user may not write to, a full
        // disk): write the file itself, which succeeds wherever a plain write would.
        if (isPermissionError(errno) || errno == ENAMETOOLONG || (t.exists && isOutOfRoom(errno))) {
            writeInPlace(t.path, content);
            return;
        }
        throw inOutError(errno);
    }
    if (t.exists && !carryOver(t, file.fd())) {
        file.discard();
        writeInPlace(t.path, content);
        return;
    }

    if (!writeAll(file.fd(), content.data(), content.size()) || ::fsync(file.fd()) != 0 ||
        !file.giveName(t.path)) {
        const int err = errno;
        file.discard();
        // No room for a whole new file beside the old one: a plain write needs only the
        // room the file grows by.
        if (t.exists && isOutOfRoom(err)) {
            writeInPlace(t.path, content);
            return;
        }
        throw inOutError(err);
    }
    if (::rename(file.name().c_str(), t.path.c_str()) != 0) {
        const int err = errno;
        file.discard();
        // A file that can be written but not replaced (in a folder with the sticky bit,
        // bind-mounted over its name, or on another file system than its folder, or a
        // folder without room for the rename) is written in place.
        if ((isPermissionError(err) || err == EBUSY || err == EXDEV || isOutOfRoom(err)) && t.exists) {
            writeInPlace(t.path, content);
            return;
        }
        throw inOutError(err);
    }
    syncFolder(folderOf(t.path), file.fd());
    if (!file.close())
        throw inOutError(errno);
}

} // namespace core

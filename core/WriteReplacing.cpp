// Writing a stored file. The content replaces the file whole through a new file beside it,
// where the new file can carry all that a plain write into the old one keeps; otherwise it
// is written into the file itself. Either way, a write that fails leaves the old file.
#include "core/StoredFiles.h"

#include "core/Descriptor.h"
#include "core/Errors.h"
#include "core/NewFileBeside.h"
#include "core/WriteInPlace.h"

#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace core {
namespace {

using filewrite::createBeside;
using filewrite::folderOf;
using filewrite::NewFile;
using filewrite::removeLeftovers;
using filewrite::syncFolder;
using filewrite::writeAll;
using filewrite::writeInPlace;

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

bool isPermissionError(int err) { return err == EACCES || err == EPERM; }
bool isOutOfRoom(int err) { return err == ENOSPC || err == EDQUOT; }
// The new file's name is refused where the target's is not: a disk that takes only names of
// its own kind (EILSEQ, EINVAL), a folder whose path leaves no room for a longer name.
bool isNameRefused(int err) { return err == EILSEQ || err == EINVAL || err == ENAMETOOLONG; }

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
    // otherwise replace it. A check that fails for another reason (an I/O error) says so.
    if (S_ISREG(t.st.st_mode)) {
        if ((t.st.st_mode & 0222) == 0)
            throw inOutError(EACCES);
        if (::access(t.path.c_str(), W_OK) != 0)
            throw inOutError(errno);
    }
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

// The disk keeps no flags, or no project IDs, for any file.
bool keepsNone(int err) { return err == ENOTTY || err == EOPNOTSUPP || err == EINVAL; }

// The project ID (chattr -p: the project whose quota the file counts against) travels too.
bool carryProject(int from, int fd)
{
    struct fsxattr old {}, now {};
    if (::ioctl(from, FS_IOC_FSGETXATTR, &old) != 0)
        return keepsNone(errno);
    if (::ioctl(fd, FS_IOC_FSGETXATTR, &now) != 0)
        return false;
    if (now.fsx_projid == old.fsx_projid)
        return true;
    now.fsx_projid = old.fsx_projid;
    return ::ioctl(fd, FS_IOC_FSSETXATTR, &now) == 0;
}

// Gives the new file what the old one carries that a plain write into it would keep: owner,
// group, permissions, access list, extended attributes, project ID and flags. False where
// one of them cannot be read or carried over: then the old file is written into instead.
bool carryOver(const Target& old, int fd)
{
    Descriptor from(::open(old.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!from)
        return false; // what it carries cannot be read
    // The folder's default access list may have given the new file one the old has not.
    // Only "no such attribute" or "not supported" say the old has none: any other failure
    // to read it leaves its access list unknown, and the new file would open to others
    // what the old closes.
    if (::fgetxattr(from.get(), AccessList, nullptr, 0) < 0) {
        if (errno != ENODATA && errno != ENOTSUP)
            return false;
        if (::fremovexattr(fd, AccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
    }
    const mode_t mode = old.st.st_mode & 07777;
    struct stat now {};
    if (::fchmod(fd, mode) != 0 || ::fstat(fd, &now) != 0)
        return false;
    // Changing the owner drops the set-id bits: the permissions are set once more after.
    if ((now.st_uid != old.st.st_uid || now.st_gid != old.st.st_gid) &&
        (::fchown(fd, old.st.st_uid, old.st.st_gid) != 0 || ::fchmod(fd, mode) != 0))
        return false;
    if (attr_copy_fd(old.path.c_str(), from.get(), old.path.c_str(), fd, isCarried, nullptr) != 0 ||
        !carryProject(from.get(), fd))
        return false;

    int oldFlags = 0;
    if (::ioctl(from.get(), FS_IOC_GETFLAGS, &oldFlags) != 0)
        return keepsNone(errno);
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
    // A new file must be creatable in its folder. Where the new file's name is refused, the
    // save creates the file itself: so does the check, and removes it again.
    std::string probe;
    int fd = createBeside(t.path, 0600, probe);
    if (fd < 0 && isNameRefused(errno)) {
        probe = t.path;
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    }
    if (fd < 0)
        throw inOutError(errno);
    ::close(fd);
    ::unlink(probe.c_str());
}

void writeFileReplacing(const std::string& path, const std::string& content)
{
    const Target t = writeTarget(path);
    // Whichever way this save goes, what saves of the file that were cut off left goes.
    removeLeftovers(t.path);
    // A device or a pipe cannot be replaced by a file, and a file with several names would
    // lose the others: those are written into.
    if (t.exists && (!S_ISREG(t.st.st_mode) || t.st.st_nlink > 1)) {
        writeInPlace(t.path, content);
        return;
    }

    // A new file is made as a plain create makes it; one that replaces a file is closed to
    // others until it carries the old one's permissions.
    NewFile file;
    if (!file.make(t.path, t.exists ? 0600 : 0666)) {
        // No new file can be made beside it (a folder the user may not write to, a name
        // the disk refuses, a full disk): write the file itself, which succeeds wherever a
        // plain write would.
        if (isPermissionError(errno) || isNameRefused(errno) || (t.exists && isOutOfRoom(errno))) {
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

    if (!writeAll(file.fd(), content.data(), content.size()) || ::fsync(file.fd()) != 0) {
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
    if (!file.giveName(t.path) || !file.renameOver(t.path)) {
        const int err = errno;
        file.discard();
        // A file that can be written but not replaced (in a folder with the sticky bit,
        // bind-mounted over its name, on another file system than its folder, of another
        // project than the one its folder keeps its files in, or in a folder without room
        // for one more name) is written in place. So is any file where the new one cannot
        // be named (a path near the system's limit): a missing one is then created.
        if (isNameRefused(err) ||
            ((isPermissionError(err) || err == EBUSY || err == EXDEV || isOutOfRoom(err)) && t.exists)) {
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

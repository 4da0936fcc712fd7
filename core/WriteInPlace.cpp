// Writing into the file itself: the room for the new content is made sure of first, and the
// old bytes go back over all that changed should the write stop partway.
#include "core/WriteInPlace.h"

#include "core/Descriptor.h"
#include "core/Errors.h"
#include "core/NewFileBeside.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace core::filewrite {

bool writeAll(int fd, const char* data, size_t size, off_t offset, size_t* done)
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

namespace {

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

} // namespace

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

} // namespace core::filewrite

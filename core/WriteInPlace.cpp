// Writing into the file itself: the room for the new content is made sure of first, and the
// old bytes go back over all that changed should the write stop partway.
#include "core/WriteInPlace.h"

#include "core/Descriptor.h"
#include "core/DiskOverwrite.h"
#include "core/Errors.h"
#include "core/NewFileBeside.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// What the extent map tells of a file's first bytes: the ranges without blocks of their own
// (the holes of a sparse file), and whether a block is shared with another file (a copy
// made with cp --reflink).
struct BlockMap {
    std::vector<std::pair<off_t, off_t>> holes; // start and end
    bool shared = false;
};

// The extent map of the file's first length bytes; nothing where the disk keeps none.
std::optional<BlockMap> mapBlocks(int fd, off_t length)
{
    constexpr unsigned Batch = 64;
    std::vector<uint64_t> buffer((sizeof(fiemap) + Batch * sizeof(fiemap_extent)) / sizeof(uint64_t) + 1);
    auto* request = reinterpret_cast<fiemap*>(buffer.data());
    BlockMap map;
    off_t mapped = 0; // all before it is mapped
    for (bool last = false; !last && mapped < length;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        request->fm_start = uint64_t(mapped);
        request->fm_length = uint64_t(length - mapped);
        request->fm_extent_count = Batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, request) != 0)
            return std::nullopt;
        last = request->fm_mapped_extents == 0;
        for (unsigned i = 0; i < request->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = request->fm_extents[i];
            const off_t start = off_t(extent.fe_logical);
            if (start > mapped)
                map.holes.emplace_back(mapped, std::min(start, length));
            mapped = std::max(mapped, start + off_t(extent.fe_length));
            map.shared = map.shared || (extent.fe_flags & FIEMAP_EXTENT_SHARED);
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST);
        }
    }
    if (mapped < length)
        map.holes.emplace_back(mapped, length);
    return map;
}

// Whether overwriting the file's blocks needs no room beyond what a reservation gives: on
// XFS only where no other file shares a block. Copy-on-write disks such as btrfs, and
// disks not known, write every block anew.
bool overwritesInPlace(int fd, const std::optional<BlockMap>& blocks)
{
    switch (overwriteOfDisk(fd)) {
    case Overwrite::WhereItLies:
        return true;
    case Overwrite::WhereNotShared:
        return blocks && !blocks->shared;
    case Overwrite::Anew:
        break;
    }
    return false;
}

// Reserves the room the new content needs beyond the blocks the file has: the part past its
// old end and the holes below its new length, or, where the disk keeps no extent map, the
// whole new length. Only that: XFS wants free room for all of a range it is asked to
// reserve, also where the file has its blocks. Disks that cannot reserve are not asked.
// False with errno set.
bool reserveRoom(int fd, off_t oldSize, off_t newSize, const std::optional<BlockMap>& blocks)
{
    std::vector<std::pair<off_t, off_t>> ranges;
    if (blocks)
        ranges = blocks->holes;
    else
        ranges.emplace_back(0, std::min(oldSize, newSize));
    if (newSize > oldSize)
        ranges.emplace_back(oldSize, newSize);
    for (const auto& [start, end] : ranges) {
        if (end <= start)
            continue;
        int rc;
        do
            rc = ::fallocate(fd, 0, start, end - start);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            return errno == EOPNOTSUPP || errno == ENOSYS;
    }
    return true;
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
// be made there, past the file's own end and cut off again. The scratch file is closed
// here; a name of it that the disk would not remove yet goes with scratch, once the write
// is over. False with errno set.
bool makeSureOfRoom(int fd, NewFile& scratch, const std::string& target, const std::string& content,
                    const struct stat& st)
{
    const bool made = scratch.make(target, 0600);
    scratch.dropName(); // where it got one, it needs none
    struct stat where {};
    if (made && ::fstat(scratch.fd(), &where) == 0 && where.st_dev == st.st_dev) {
        const bool ok = writeAll(scratch.fd(), content.data(), content.size(), 0);
        const int err = errno;
        scratch.discard();
        errno = err;
        return ok;
    }
    scratch.discard();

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
    const std::optional<BlockMap> blocks = mapBlocks(fd, std::min(oldSize, newSize));
    NewFile scratch;
    if (newSize > 0 && !overwritesInPlace(fd, blocks) && !makeSureOfRoom(fd, scratch, target, content, st))
        return false;
    if (!reserveRoom(fd, oldSize, newSize, blocks)) {
        putBack(fd, oldBytes, 0, oldSize);
        return false;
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

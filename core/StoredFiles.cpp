#include "core/StoredFiles.h"

#include "core/Errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

std::string normalizeLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isReadOnlyFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

namespace {

// Reads the whole descriptor; returns false with errno set on failure.
bool readAll(int fd, std::string& out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

// Writes the whole of data: at offset, or where the descriptor stands when offset is -1
// (a pipe or a device). Returns false with errno set.
bool writeAll(int fd, const char* data, size_t size, off_t offset = -1)
{
    while (size > 0) {
        ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

// Opens a regular file for reading; anything else (a pipe, a device, a folder) is refused
// without waiting on it. Returns -1 with errno set.
int openRegularForReading(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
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
// system itself follows in one path.
std::string followLinks(const std::string& path)
{
    constexpr int MaxLinks = 40;
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (hops == MaxLinks)
            throw inOutError(ELOOP);
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return current;
        target.resize(static_cast<size_t>(n));
        current = !target.empty() && target[0] == '/' ? target : folderOf(current) + "/" + target;
    }
}

// The mode a plain create gives a new file: 0666 less the process's umask.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Fails a write that has not touched the old content: the file gets its old length back,
// errno stays that of the failure. Returns false.
bool failKeepingLength(int fd, off_t oldSize)
{
    const int err = errno;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size != oldSize)
        (void)::ftruncate(fd, oldSize);
    errno = err;
    return false;
}

// Writes a regular file's new content over its old one. The old content is overwritten
// only once the new content is known to fit: the room is reserved first, and the part
// past the old end is written before anything of the old. Should that fail (a full disk,
// the file size limit), the file keeps its old content and length. Returns false with
// errno set.
bool overwriteRegular(int fd, const std::string& content, off_t oldSize)
{
    const off_t newSize = static_cast<off_t>(content.size());
    if (newSize > 0) {
        // Also takes the holes of a sparse file, which the overwrite would need. Where the
        // file system cannot reserve, writing the new tail first still makes the room.
        int rc;
        do
            rc = ::fallocate(fd, 0, 0, newSize);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return failKeepingLength(fd, oldSize);
    }
    if (newSize > oldSize &&
        !writeAll(fd, content.data() + oldSize, static_cast<size_t>(newSize - oldSize), oldSize))
        return failKeepingLength(fd, oldSize);
    return writeAll(fd, content.data(), static_cast<size_t>(std::min(newSize, oldSize)), 0) &&
           (newSize >= oldSize || ::ftruncate(fd, newSize) == 0) && ::fsync(fd) == 0;
}

// Writes into the file itself, as a plain write does: the way for devices and pipes, for
// files with several names, and where the file cannot be replaced by a new one. A regular
// file keeps its old content whole when the new one does not fit; one made here and not
// written is removed again.
void writeInPlace(const std::string& target, const std::string& content)
{
    // Not blocking: a pipe nobody reads gives an error instead of freezing the program.
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    bool created = false;
    int fd = ::open(target.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(target.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
    }
    if (fd < 0)
        throw inOutError(errno);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        ok = S_ISREG(st.st_mode) ? overwriteRegular(fd, content, st.st_size)
                                 : writeAll(fd, content.data(), content.size());
    }
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (created)
            ::unlink(target.c_str());
        throw inOutError(err);
    }
}

bool isPermissionError(int err) { return err == EACCES || err == EPERM; }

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
    t.exists = ::stat(t.path.c_str(), &t.st) == 0;
    if (!t.exists)
        return t;
    if (S_ISDIR(t.st.st_mode))
        throw inOutError(EISDIR);
    // A file without write permission is refused, also for the administrator, who could
    // otherwise replace it.
    if (S_ISREG(t.st.st_mode) && isReadOnlyFile(t.path))
        throw inOutError(EACCES);
    return t;
}

// A new file beside target, for the content to go to first; -1 with errno set.
int makeTemporary(const std::string& target, std::string& name)
{
    // Short and hidden, so a long file name still leaves room for it.
    const size_t slash = target.rfind('/');
    std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 64);
    name = folderOf(target) + "/." + base + ".XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    int fd = openRegularForReading(path);
    if (fd < 0)
        throw openError(path);
    std::string content;
    bool ok = readAll(fd, content);
    int err = errno;
    ::close(fd);
    if (!ok)
        throw inOutError(err);
    return content;
}

void checkWritable(const std::string& path)
{
    const Target t = writeTarget(path);
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        int fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            throw inOutError(errno);
        ::close(fd);
        return;
    }
    if (t.exists)
        return; // writable, as writeTarget found
    // A new file must be creatable in its folder.
    std::string probe;
    int fd = makeTemporary(t.path, probe);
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

    std::string tmp;
    int fd = makeTemporary(t.path, tmp);
    if (fd < 0) {
        // No new file can be made beside it (a folder the user may not write to): write
        // the file itself, which succeeds wherever a plain write would.
        if (isPermissionError(errno) || errno == ENAMETOOLONG) {
            writeInPlace(t.path, content);
            return;
        }
        throw inOutError(errno);
    }
    // The new file takes the old one's owner and permissions, as a file written in place
    // keeps them; where it cannot, the file is written in place.
    bool asOld = true;
    if (t.exists) {
        asOld = ::fchmod(fd, t.st.st_mode & 07777) == 0;
        struct stat now;
        if (asOld && ::fstat(fd, &now) == 0 && (now.st_uid != t.st.st_uid || now.st_gid != t.st.st_gid))
            asOld = ::fchown(fd, t.st.st_uid, t.st.st_gid) == 0 && ::fchmod(fd, t.st.st_mode & 07777) == 0;
    } else {
        asOld = ::fchmod(fd, newFileMode()) == 0;
    }
    if (!asOld) {
        ::close(fd);
        ::unlink(tmp.c_str());
        writeInPlace(t.path, content);
        return;
    }

    bool ok = writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        throw inOutError(err);
    }
    if (::rename(tmp.c_str(), t.path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        // A file that can be written but not replaced (in a folder with the sticky bit,
        // bind-mounted over its name, or on another file system than its folder) is
        // written in place.
        if ((isPermissionError(err) || err == EBUSY || err == EXDEV) && t.exists) {
            writeInPlace(t.path, content);
            return;
        }
        throw inOutError(err);
    }
}

ProgressFileReader::ProgressFileReader(const std::string& path)
{
    int fd = openRegularForReading(path);
    if (fd < 0)
        throw inOutError(errno);
    bool ok = readAll(fd, content_);
    int err = errno;
    ::close(fd);
    if (!ok)
        throw inOutError(err);
}

std::string ProgressFileReader::readLine()
{
    if (pos_ >= content_.size())
        return {};
    size_t lf = content_.find('\n', pos_);
    size_t end = lf == std::string::npos ? content_.size() : lf;
    std::string line = content_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r' && lf != std::string::npos)
        line.pop_back();
    pos_ = lf == std::string::npos ? content_.size() : lf + 1;
    return line;
}

std::string formatProgressFile(const std::string& engineText, int32_t keywordIndex, bool dedupe, int32_t speed)
{
    std::string out = engineText + "\r\n";
    // The line stays a number the next start can read: the least value stays the least.
    out += std::to_string(keywordIndex == INT32_MIN ? keywordIndex : keywordIndex - 1) + "\r\n";
    out += dedupe ? "qcyes\r\n" : "qcno\r\n";
    out += std::to_string(speed) + "\r\n";
    return out;
}

int32_t clampSpeed(int32_t value)
{
    if (value < 1)
        return 1;
    if (value > 1000)
        return 1000;
    return value;
}

} // namespace core

/*
 * Reads and checks the two stored files. One opener accepts only regular files without blocking,
 * and one loop reads to the end. ProgressFileReader loads the file once, then hands out lines from
 * a cursor. formatProgressFile and clampSpeed produce the values written back.
 */
#include "core/StoredFiles.h"

#include "core/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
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
            // Skipping the LF of a CR LF keeps one line end from becoming two. "a CR b LF c CR LF"
            // becomes "a CR LF b CR LF c CR LF".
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
    // The mode bits come first because access() may grant root writing. access() then adds
    // refusals the bits do not show.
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

// Opens a regular file for reading; anything else (a pipe, a device, a folder) is refused
// without waiting on it. Returns -1 with errno set.
int openRegularForReading(const std::string& path)
{
    // O_NONBLOCK keeps a pipe's open from waiting for a writer. fstat on the descriptor checks the
    // very file that gets read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // errno is set after close, which may change it. When fstat failed, st stays zeroed and
        // the error is EINVAL.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    int fd = openRegularForReading(path);
    if (fd < 0)
        throw openError(path);
    std::string content;
    bool ok = readAll(fd, content);
    // Saved because close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (!ok)
        throw inOutError(err);
    return content;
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
    // A CR is dropped only before an LF. "x CR LF y" reads as "x", then "y", then empty lines.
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
    // For example, 0 becomes 1 and 1500 becomes 1000.
    if (value < 1)
        return 1;
    if (value > 1000)
        return 1000;
    return value;
}

} // namespace core

#include "core/StoredFiles.h"

#include "core/Errors.h"

#include <cerrno>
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

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

void writeFileReplacing(const std::string& path, const std::string& content)
{
    // A folder standing where the file should be cannot be replaced by a file.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw inOutError(EISDIR);
    // Renaming over a read-only file would succeed; writing it must not.
    if (isReadOnlyFile(path))
        throw inOutError(EACCES);

    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        throw inOutError(errno);
    // Keep the old file's permissions where there is one.
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    ::fchmod(fd, mode);

    bool ok = writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        throw inOutError(err);
    }
}

ProgressFileReader::ProgressFileReader(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    out += std::to_string(static_cast<int64_t>(keywordIndex) - 1) + "\r\n";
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

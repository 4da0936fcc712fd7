#pragma once
// Real files for the tests of the stored files: temporary folders, children that run as an
// ordinary user or with mount points of their own, and file contents to compare.
#include "core/Errors.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetests {

class Folder {
public:
    Folder()
    {
        char tmpl[] = "/tmp/storedfilesXXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A program folder "home" with the given permissions, in this folder, which all may enter.
    void makeHome(mode_t mode) const
    {
        ::chmod(path_.c_str(), 0755);
        ::mkdir(file("home").c_str(), mode);
        ::chmod(file("home").c_str(), mode); // past the umask
    }
    int entries() const
    {
        int n = 0;
        DIR* d = ::opendir(path_.c_str());
        while (dirent* e = ::readdir(d))
            n += (e->d_name[0] != '.') ? 1 : 0;
        ::closedir(d);
        return n;
    }

private:
    std::string path_;
};

// The file's owner and group become owner's, its permissions mode.
inline bool setOwnerAndMode(const std::string& file, uid_t owner, mode_t mode)
{
    return ::chown(file.c_str(), owner, owner) == 0 && ::chmod(file.c_str(), mode) == 0;
}

// Runs body in a child process, as an ordinary user (uid and gid 65534) when the tests
// run as root, and gives its result: what body returns, or the errno of an EInOutError
// it raised plus 1000, or -1 when the child hung or died.
inline int inChild(const std::function<int()>& body, bool ordinaryUser, unsigned seconds = 20)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds); // a write that blocks must not hang the suite
        if (ordinaryUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
             ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(99);
        int result = 0;
        try {
            result = body();
        } catch (const core::EInOutError& e) {
            result = 1000 + e.errorCode;
        } catch (...) {
            result = 98;
        }
        ::_exit(result & 0xFF ? result & 0xFF : result >= 1000 ? 200 + (result - 1000) % 50 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit status inChild gives for an error number.
inline int failedWith(int err) { return (1000 + err) & 0xFF; }

// In a child: files may grow to at most limit bytes, and a write past that fails (EFBIG)
// as a write to a full disk does, without killing the process.
inline void limitFileSize(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
        ::_exit(97);
}

// Lines as a keyword store holds them, about size bytes long.
inline std::string storeText(const char* line, size_t size)
{
    std::string text;
    while (text.size() < size)
        text += std::string(line) + std::to_string(text.size()) + "\r\n";
    return text;
}

// Runs body as root in a child with mount points of its own, which vanish with it; gives
// what body returns, or 77 where mounting is not allowed.
inline int inMountNamespace(const std::function<int()>& body)
{
    return inChild([&] {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        return body();
    }, false, 120);
}

// What a command prints on its standard output.
inline std::string output(const std::string& command)
{
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An image file of megabytes holding an empty file system of the given type ("btrfs",
// "exfat", "ext2", "ext4", "ntfs", "xfs", which takes no less than 300); false where the
// tools are missing.
inline bool makeDisk(const std::string& image, const std::string& type, int megabytes)
{
    const std::string options = type == "exfat"                    ? " '"
                                : type == "btrfs" || type == "xfs" ? " -q -f '"
                                : type == "ntfs"                   ? " -q -F -f '"
                                                                   : " -q -F '";
    return run("truncate -s " + std::to_string(megabytes) + "M '" + image + "'") &&
           run("mkfs." + type + options + image + "'");
}

// Inside inMountNamespace: the image's file system at folder, through the driver given
// (such as "exfat-fuse"), or the one the system picks.
inline bool mountDisk(const std::string& image, const std::string& folder, const std::string& driver = "")
{
    return run("mount " + (driver.empty() ? "" : "-t " + driver + " ") + "-o loop '" + image + "' '" + folder + "'");
}

// Fills the file system of folder with files until it takes no more, then frees about
// bytes of it again. Its free-space figure is not asked: copy-on-write file systems give
// one that no write can rely on.
inline bool fillLeaving(const std::string& folder, size_t bytes)
{
    const size_t piece = 16 * 1024;
    const std::string block(piece, 'f');
    int files = 0;
    for (;; ++files) {
        const std::string name = folder + "/filler" + std::to_string(files);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        const bool whole = ::write(fd, block.data(), piece) == ssize_t(piece);
        ::close(fd);
        if (!whole) {
            ::unlink(name.c_str());
            break;
        }
    }
    ::sync();
    for (size_t freed = 0; freed < bytes && files > 0; freed += piece)
        ::unlink((folder + "/filler" + std::to_string(--files)).c_str());
    ::sync();
    return files > 0;
}

// Fills the file system of folder until it takes not one byte more.
inline bool fillToTheLastByte(const std::string& folder)
{
    if (!fillLeaving(folder, 0))
        return false;
    const int fd = ::open((folder + "/filler-last").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (const size_t piece : {4096, 512, 1}) {
        const std::string bytes(piece, 'f');
        while (fd >= 0 && ::write(fd, bytes.data(), piece) == ssize_t(piece)) {
        }
    }
    if (fd >= 0)
        ::close(fd);
    ::sync();
    return true;
}

// Makes room again on a disk that fillLeaving filled.
inline void emptyFiller(const std::string& folder)
{
    run("rm -f '" + folder + "'/filler*");
    ::sync();
}

inline bool fileHolds(const std::string& path, const std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str() == bytes;
}

} // namespace filetests

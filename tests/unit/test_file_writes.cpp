// What a write of a stored file keeps, and how it fails, on real file systems: access lists,
// extended attributes and flags carried over, a new file made as a plain create makes it,
// failed writes in place, copy-on-write disks, a crash right after a save, and names that
// only a plain write can take.
#include "core/DiskOverwrite.h"
#include "core/Errors.h"
#include "core/StoredFiles.h"
#include "FileFixtures.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <set>
#include <sstream>
#include <utility>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace filetests;

namespace {

// An access list as getfacl gives it, without the header that names the file.
std::string accessList(const std::string& path) { return output("getfacl -c '" + path + "' 2>/dev/null"); }

std::string attribute(const std::string& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, size_t(n));
}

bool setAttribute(const std::string& path, const char* name, const std::string& value)
{
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// The file's flags as chattr sets them; 0 where the file system has none.
int fileFlags(const std::string& path)
{
    int flags = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    if (fd >= 0)
        ::close(fd);
    return flags & (FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_DIRSYNC_FL);
}

bool addFileFlag(const std::string& path, int flag)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= flag, true) &&
                    ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The names in a folder.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names.insert(entry->d_name);
        ::closedir(dir);
    }
    names.erase(".");
    names.erase("..");
    return names;
}

bool haveAclTools() { return run("getfacl --version") && run("setfacl --version"); }

// The save program, copied where an ordinary user may run it.
const std::string& saveProgram()
{
    static Folder folder;
    static const std::string path = [] {
        folder.makeHome(0755);
        const std::string copy = folder.file("home/write_stored_file");
        run(std::string("install -m 0755 '") + WRITE_STORED_FILE + "' '" + copy + "'");
        return copy;
    }();
    return path;
}

bool haveStrace()
{
    static const bool have = run("strace -V");
    return have;
}

// One save of content as file by the save program under strace, with the faults given in
// strace's options (each STORE in them the file's name); by the ordinary user where asUser.
// Gives the program's exit code: 0, the errno the save raised, or 128 plus the signal that
// ended it. The trace goes to traceTo. With option "--check", the check before a save runs
// instead.
int tracedSave(const std::string& file, const std::string& content, std::string faults, bool asUser = false,
               const std::string& traceTo = "/dev/null", const std::string& option = "")
{
    for (size_t at; (at = faults.find("STORE")) != std::string::npos;)
        faults.replace(at, 5, "'" + file + "'");
    Folder in;
    in.write("content", content);
    const std::string command = "strace -f -qq -o '" + traceTo + "' " + (asUser ? "-u nobody " : "") + faults + " '" +
                                saveProgram() + "' " + option + " '" + file + "' < '" + in.file("content") +
                                "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// The number strace's "when=" gives the first call of syscall whose line in traced (a trace
// strace made) holds text and comes after a line that holds after.
int callNumberIn(const std::string& traced, const std::string& syscall, const std::string& text,
                 const std::string& after = "")
{
    std::istringstream trace(traced);
    int number = 0;
    bool past = after.empty();
    for (std::string line; std::getline(trace, line);) {
        if (line.find(" " + syscall + "(") == std::string::npos) {
            past = past || line.find(after) != std::string::npos;
            continue;
        }
        ++number;
        if (past && line.find(text) != std::string::npos)
            return number;
    }
    return 0;
}

// The same, counted in a save of content as file with the faults given. A save that names
// no other file counts the same calls in any folder: the save counted is a copy of file's.
// strace makes faults only in the calls it traces: faults that go with these must leave
// every call traced (no "-e trace=").
int callNumber(const std::string& file, const std::string& content, const std::string& faults,
               const std::string& syscall, const std::string& text, const std::string& after = "")
{
    Folder twin;
    twin.write("store", output("cat '" + file + "' 2>/dev/null"));
    tracedSave(twin.file("store"), content, faults, false, twin.file("trace"));
    return callNumberIn(twin.read("trace"), syscall, text, after);
}

// strace's options that make a save's new file be made under its name from the start, as on
// a disk without unnamed files: making it unnamed fails as not supported there.
std::string withoutUnnamedFiles(const std::string& file, const std::string& content)
{
    return "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(callNumber(file, content, "", "openat", "O_TMPFILE")) +
           " ";
}

TEST(WriteKeeps, WhatTheOldFileCarries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up files of another owner";
    if (!haveAclTools())
        GTEST_SKIP() << "getfacl and setfacl are not installed";
    struct Case {
        const char* what;
        uid_t owner;
        std::function<bool(const std::string&)> setUp; // as root
        bool asOwner;   // the write runs as the file's owner, an ordinary user
        bool sameFile;  // the write must go into the file itself
        const char* faults = nullptr; // strace's, in a save by the save program
    } cases[] = {
        {"an access list that lets another user write", 0,
         [](const std::string& f) { return run("setfacl -m u:nobody:rw-,g::r-- '" + f + "'"); }, false, false},
        {"an attribute of the user", 0, [](const std::string& f) { return setAttribute(f, "user.origin", "清单"); },
         false, false},
        {"the no-dump flag", 0, [](const std::string& f) { return addFileFlag(f, FS_NODUMP_FL); }, false, false},
        {"all three, written by the file's owner", 65534,
         [](const std::string& f) {
             return run("setfacl -m u:root:rw-,g::--- '" + f + "'") && setAttribute(f, "user.origin", "x") &&
                    addFileFlag(f, FS_NODUMP_FL);
         },
         true, false},
        // The new file would get the folder's default access list; the old one has none.
        {"no access list, in a folder with a default one", 0,
         [](const std::string& f) {
             return run("setfacl -m d:u:nobody:rw-,d:g::rwx,d:o::--- '" + f.substr(0, f.rfind('/')) + "'");
         },
         false, false},
        // The owner may read it, but only the administrator may set it on a new file.
        {"an attribute its owner cannot set", 65534,
         [](const std::string& f) { return setAttribute(f, "security.origin", "kept"); }, true, true},
        // Only "no such attribute" says the old file has no access list.
        {"no access list, in a folder with a default one, the old file's list failing to be read", 0,
         [](const std::string& f) {
             return run("setfacl -m d:u:nobody:rw-,d:g::rwx,d:o::--- '" + f.substr(0, f.rfind('/')) + "'");
         },
         false, true, "-e trace=fgetxattr -e inject=fgetxattr:error=EIO:when=1 -P STORE"},
        {"a project ID that fails to be read", 0, [](const std::string&) { return true; }, false, true,
         "-e trace=ioctl -e inject=ioctl:error=EIO:when=1 -P STORE"},
    };
    for (const auto& c : cases) {
        if (c.faults && !haveStrace())
            continue; // strace is not installed
        Folder dir;
        dir.makeHome(0777);
        const std::string file = dir.file("home/daruzizovavev.ini");
        dir.write("home/daruzizovavev.ini", "old");
        ASSERT_TRUE(setOwnerAndMode(file, c.owner, 0640)) << c.what;
        ASSERT_TRUE(c.setUp(file)) << c.what;
        struct stat before {};
        ::stat(file.c_str(), &before);
        const std::string acl = accessList(file);
        const std::string user = attribute(file, "user.origin");
        const std::string security = attribute(file, "security.origin");
        const int flags = fileFlags(file);

        if (c.faults) {
            EXPECT_EQ(tracedSave(file, "new", c.faults, c.asOwner), 0) << c.what;
        } else {
            EXPECT_EQ(inChild([&] {
                core::writeFileReplacing(file, "new");
                return 0;
            }, c.asOwner), 0) << c.what;
        }

        struct stat after {};
        ::stat(file.c_str(), &after);
        EXPECT_EQ(dir.read("home/daruzizovavev.ini"), "new") << c.what;
        EXPECT_EQ(accessList(file), acl) << c.what;
        EXPECT_EQ(attribute(file, "user.origin"), user) << c.what;
        EXPECT_EQ(attribute(file, "security.origin"), security) << c.what;
        EXPECT_EQ(fileFlags(file), flags) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
        if (c.sameFile) {
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        }
        EXPECT_EQ(dir.entries(), 1) << c.what << ": no temporary file is left";
    }

    // The user the access list names can still write the file.
    Folder dir;
    dir.makeHome(0755);
    const std::string file = dir.file("home/vaxophonescan.ini");
    dir.write("home/vaxophonescan.ini", "old");
    ASSERT_TRUE(run("setfacl -m u:nobody:rw-,g::r-- '" + file + "'"));
    core::writeFileReplacing(file, "by the administrator");
    EXPECT_EQ(inChild([&] {
        core::writeFileReplacing(file, "by nobody");
        return 0;
    }, true), 0);
    EXPECT_EQ(dir.read("home/vaxophonescan.ini"), "by nobody");
}

// The project ID of a file (chattr -p), or of a folder that gives it to the files made in
// it; -1 where it cannot be read.
long projectOf(const std::string& path)
{
    struct fsxattr attr {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_FSGETXATTR, &attr) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? long(attr.fsx_projid) : -1;
}

bool setProject(const std::string& path, unsigned id, bool inherited = false)
{
    struct fsxattr attr {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    attr.fsx_projid = id;
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_FSGETXATTR, &attr) == 0 &&
                    (attr.fsx_projid = id, attr.fsx_xflags |= inherited ? FS_XFLAG_PROJINHERIT : 0, true) &&
                    ::ioctl(fd, FS_IOC_FSSETXATTR, &attr) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

TEST(WriteKeeps, TheProjectIdOfTheFile)
{
    // The project whose quota the store counts against (XFS keeps project IDs on every disk;
    // ext4 only where the kernel has quotas). The new file takes it over, or, where it cannot
    // take it, the store is written into.
    struct Case {
        const char* what;
        uid_t owner;
        bool asOwner;
        long folderProject; // given to the files made in the folder; -1: none
        bool sameFile;
    } cases[] = {
        {"replaced by the administrator", 0, false, -1, false},
        {"replaced by its owner", 65534, true, -1, false},
        {"in a folder that gives its files another project", 0, false, 7, true},
    };
    Folder dir;
    const std::string image = dir.file("xfs.img");
    if (!makeDisk(image, "xfs", 300))
        GTEST_SKIP() << "mkfs.xfs is not installed";
    dir.makeHome(0755);
    const std::string disk = dir.file("home");
    const int result = inMountNamespace([&] {
        if (!mountDisk(image, disk))
            return 77;
        int row = 0;
        for (const auto& c : cases) {
            ++row;
            const std::string home = disk + "/home" + std::to_string(row);
            const std::string store = home + "/daruzizovavev.ini";
            ::mkdir(home.c_str(), 0777);
            ::chmod(home.c_str(), 0777);
            if (c.folderProject >= 0 && !setProject(home, unsigned(c.folderProject), true))
                return row * 10 + 1;
            { std::ofstream(store, std::ios::binary) << "old"; }
            struct stat before {};
            if (!setOwnerAndMode(store, c.owner, 0644) || !setProject(store, 42) || ::stat(store.c_str(), &before) != 0)
                return row * 10 + 2;
            if (inChild([&] {
                    core::writeFileReplacing(store, "new");
                    return 0;
                }, c.asOwner) != 0)
                return row * 10 + 3;
            struct stat after {};
            if (!fileHolds(store, "new") || projectOf(store) != 42 || ::stat(store.c_str(), &after) != 0)
                return row * 10 + 4;
            if (c.sameFile && after.st_ino != before.st_ino)
                return row * 10 + 5;
            if (output("ls -A '" + home + "'") != "daruzizovavev.ini\n")
                return row * 10 + 6;
        }
        return 0;
    });
    if (result == 77)
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, 0) << "row * 10 + the step that failed";
}

TEST(WriteKeeps, ANewFileGetsWhatAPlainCreateGives)
{
    if (!haveAclTools())
        GTEST_SKIP() << "getfacl and setfacl are not installed";
    struct Case {
        const char* what;
        const char* defaultAcl; // of the folder; nullptr: none
        mode_t umask;
    } cases[] = {
        {"the umask alone", nullptr, 027},
        {"a default access list that names a user and shuts others out",
         "d:u::rwx,d:u:nobody:rw-,d:g::r-x,d:o::---", 022},
        {"a default access list with a narrow mask", "d:u::rw-,d:g::rwx,d:m::r--,d:o::r--", 0},
    };
    for (const auto& c : cases) {
        Folder dir;
        ::mkdir(dir.file("home").c_str(), 0755);
        if (c.defaultAcl) {
            ASSERT_TRUE(run(std::string("setfacl -m ") + c.defaultAcl + " '" + dir.file("home") + "'")) << c.what;
        }
        const std::string written = dir.file("home/vaxophonescan.ini");
        const std::string plain = dir.file("home/plain");
        ASSERT_EQ(inChild([&] {
            ::umask(c.umask);
            core::writeFileReplacing(written, "new");
            const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
        }, false), 0) << c.what;
        struct stat w {}, p {};
        ::stat(written.c_str(), &w);
        ::stat(plain.c_str(), &p);
        EXPECT_EQ(w.st_mode & 07777, p.st_mode & 07777) << c.what;
        EXPECT_EQ(accessList(written), accessList(plain)) << c.what;
        EXPECT_EQ(dir.read("home/vaxophonescan.ini"), "new") << c.what;
    }
}

TEST(WriteInPlace, AWriteStoppedPartwayPutsTheOldBytesBack)
{
    // The store is written into: here the file size limit lies below the old file's size,
    // and the new list, shorter than the old, still reaches past it.
    struct Case {
        const char* what;
        bool secondName;
        bool writeOnly; // its owner, an ordinary user, may write it but not read it
    } cases[] = {
        {"a store with two names", true, false},
        {"a store its owner may write but not read", false, true},
    };
    for (const auto& c : cases) {
        if (c.writeOnly && ::geteuid() != 0)
            continue; // needs root to hand the store to another owner
        Folder dir;
        dir.makeHome(0777);
        const std::string store = dir.file("home/daruzizovavev.ini");
        const std::string oldText = storeText("深圳 机械 手机:", 100 * 1024);
        const std::string newText = storeText("广州 招聘 手机:", 80 * 1024);
        dir.write("home/daruzizovavev.ini", oldText);
        ASSERT_TRUE(!c.secondName || ::link(store.c_str(), dir.file("home/second").c_str()) == 0);
        ASSERT_TRUE(!c.writeOnly || setOwnerAndMode(store, 65534, 0200));
        EXPECT_EQ(inChild([&] {
            limitFileSize(64 * 1024);
            core::writeFileReplacing(store, newText);
            return 0;
        }, c.writeOnly), failedWith(EFBIG)) << c.what;
        EXPECT_TRUE(dir.read("home/daruzizovavev.ini") == oldText) << c.what;
        if (c.secondName) {
            EXPECT_TRUE(dir.read("home/second") == oldText) << c.what;
        }
        EXPECT_EQ(output("ls -A '" + dir.file("home") + "'"), c.secondName ? "daruzizovavev.ini\nsecond\n" : "daruzizovavev.ini\n")
            << c.what;
    }

    // A sparse old store on a disk that cannot reserve room (ext2): filling its holes needs
    // room that runs out midway.
    Folder dir;
    const std::string image = dir.file("ext2.img");
    if (!makeDisk(image, "ext2", 8))
        GTEST_SKIP() << "mkfs.ext2 is not installed";
    const std::string disk = dir.file("disk");
    ::mkdir(disk.c_str(), 0755);
    const std::string head = storeText("深圳 机械 手机:", 8192);
    const off_t size = 1024 * 1024;
    std::string oldText = head;
    oldText.resize(size_t(size) - head.size(), '\0');
    oldText += head;
    const std::string newText = storeText("广州 招聘 手机:", size_t(size));
    const int result = inMountNamespace([&] {
        if (!mountDisk(image, disk))
            return 77;
        const std::string store = disk + "/daruzizovavev.ini";
        const std::string second = disk + "/second";
        const int fd = ::open(store.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size()) ||
            ::pwrite(fd, head.data(), head.size(), size - off_t(head.size())) != ssize_t(head.size()) ||
            ::close(fd) != 0 || ::link(store.c_str(), second.c_str()) != 0)
            return 10;
        if (!fillLeaving(disk, 256 * 1024))
            return 11;
        try {
            core::writeFileReplacing(store, newText);
            return 12;
        } catch (const core::EInOutError& e) {
            if (e.message() != "Disk full")
                return 13;
        }
        if (!fileHolds(store, oldText) || !fileHolds(second, oldText))
            return 14;
        emptyFiller(disk);
        core::writeFileReplacing(store, newText);
        return fileHolds(store, newText) && fileHolds(second, newText) ? 0 : 15;
    });
    if (result == 77)
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, 0);
}

TEST(WriteInPlace, ACopyOnWriteDiskHasRoomForTheWholeNewContentFirst)
{
    // A 920 KB store, about 512 KB free, 460 KB of keywords pasted at its top: a disk that
    // overwrites in place would take it; btrfs needs room for all of the new content.
    const std::string oldText = storeText("深圳 机械 手机:", 920 * 1024);
    const std::string newText = storeText("广州 招聘 手机:", 460 * 1024) + oldText;
    struct Case {
        const char* what;
        bool secondName;
        bool asOwner; // an ordinary user who owns the store, in a folder closed to that user
    } cases[] = {
        {"a store with two names", true, false},
        {"a store in a folder closed to its owner", false, true},
        {"a store with one name, replaced through a new file", false, false},
    };
    for (const auto& c : cases) {
        Folder dir;
        const std::string image = dir.file("btrfs.img");
        if (!makeDisk(image, "btrfs", 128))
            GTEST_SKIP() << "mkfs.btrfs is not installed";
        dir.makeHome(0755); // the store's owner may reach the disk
        const std::string disk = dir.file("home");
        const int result = inMountNamespace([&] {
            if (!mountDisk(image, disk))
                return 77;
            const std::string home = disk + "/home";
            const std::string store = home + "/daruzizovavev.ini";
            const std::string second = home + "/second";
            ::mkdir(home.c_str(), 0755);
            { std::ofstream(store, std::ios::binary) << oldText; }
            if ((c.secondName && ::link(store.c_str(), second.c_str()) != 0) ||
                (c.asOwner && !setOwnerAndMode(store, 65534, 0644)))
                return 10;
            if (!fillLeaving(disk, 512 * 1024))
                return 11;
            const auto write = [&](const std::string& text) {
                return inChild([&] {
                    core::writeFileReplacing(store, text);
                    return 0;
                }, c.asOwner);
            };
            if (write(newText) != failedWith(ENOSPC))
                return 12;
            if (!fileHolds(store, oldText) || (c.secondName && !fileHolds(second, oldText)))
                return 13;
            if (output("ls -A '" + home + "'") != (c.secondName ? "daruzizovavev.ini\nsecond\n" : "daruzizovavev.ini\n"))
                return 14;
            emptyFiller(disk);
            if (write(newText) != 0)
                return 15;
            return fileHolds(store, newText) && (!c.secondName || fileHolds(second, newText)) ? 0 : 16;
        });
        if (result == 77)
            GTEST_SKIP() << "mounting is not allowed here";
        EXPECT_EQ(result, 0) << c.what;
    }
}

TEST(WriteInPlace, TheRoomCheckKnowsTheDisksThatOverwriteWhereTheBlocksLie)
{
    // Kernel drivers by their type in statfs; FUSE drivers, which statfs does not tell
    // apart, by their mount and the file system on the block device they serve.
    using core::filewrite::Overwrite;
    constexpr long Fuse = FUSE_SUPER_MAGIC;
    struct Case {
        const char* what;
        long fsType;
        const char* mountType;
        const char* formatName;
        Overwrite answer;
    } cases[] = {
        {"ext4", EXT4_SUPER_MAGIC, "ext4", "", Overwrite::WhereItLies},
        {"tmpfs", TMPFS_MAGIC, "tmpfs", "", Overwrite::WhereItLies},
        {"a FAT32 USB stick through vfat", MSDOS_SUPER_MAGIC, "vfat", "", Overwrite::WhereItLies},
        {"an exFAT USB stick through the kernel's exfat", EXFAT_SUPER_MAGIC, "exfat", "", Overwrite::WhereItLies},
        {"a Windows disk through ntfs3", 0x7366746e, "ntfs3", "", Overwrite::WhereItLies},
        {"a Windows disk through the older ntfs", 0x5346544e, "ntfs", "", Overwrite::WhereItLies},
        {"XFS", XFS_SUPER_MAGIC, "xfs", "", Overwrite::WhereNotShared},
        {"btrfs", BTRFS_SUPER_MAGIC, "btrfs", "", Overwrite::Anew},
        {"a network folder", NFS_SUPER_MAGIC, "nfs4", "", Overwrite::Anew},
        {"a Windows disk through ntfs-3g", Fuse, "fuseblk", "NTFS", Overwrite::WhereItLies},
        {"an exFAT USB stick through exfat-fuse", Fuse, "fuseblk", "EXFAT", Overwrite::WhereItLies},
        {"ntfs-3g mounted with its subtype", Fuse, "fuseblk.ntfs-3g", "", Overwrite::WhereItLies},
        {"lowntfs-3g mounted with its subtype", Fuse, "fuseblk.lowntfs-3g", "", Overwrite::WhereItLies},
        {"exfat-fuse mounted with its subtype", Fuse, "fuseblk.exfat", "", Overwrite::WhereItLies},
        {"a FUSE block disk whose device the user may not read", Fuse, "fuseblk", "", Overwrite::WhereItLies},
        {"a FUSE block disk of another file system", Fuse, "fuseblk", "mkfs.fat", Overwrite::Anew},
        {"another FUSE block driver that names itself", Fuse, "fuseblk.apfs", "", Overwrite::Anew},
        {"sshfs", Fuse, "fuse.sshfs", "", Overwrite::Anew},
        {"a FUSE driver that names no subtype", Fuse, "fuse", "", Overwrite::Anew},
        {"a FUSE disk whose mount is not listed", Fuse, "", "", Overwrite::Anew},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::filewrite::overwriteOf(c.fsType, c.mountType, c.formatName), c.answer) << c.what;
    }
}

// On a full NTFS disk, fills folder with names until it takes no more, then frees one: a new
// file of a save of list still gets its name there, but through ntfs-3g that name can then
// not be removed while the file is open (the FUSE library moves an open file's name aside,
// which takes one name more). The disk's records for new files (NTFS keeps one a file) were
// kept free by the empty files spare made before the disk was filled: the folder's room
// for names runs out first. False where a probe under a name as long shows otherwise.
bool fillNamesBeside(const std::string& folder, const std::string& list, const std::string& spare)
{
    if (!run("rm -f '" + spare + "'*"))
        return false;
    std::string last;
    for (int n = 0;; ++n) {
        const std::string name = folder + "/" + std::string(50, 'n') + std::to_string(1000000000 + n);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        ::close(fd);
        last = name;
    }
    if (last.empty() || ::unlink(last.c_str()) != 0)
        return false;
    const std::string probe = folder + "/." + list + ".mobilesearch-save-Pr0be123";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool refused = ::unlink(probe.c_str()) != 0 && errno == ENOSPC;
    ::close(fd);
    return refused && ::unlink(probe.c_str()) == 0;
}

TEST(WriteInPlace, AFullUsbStickOrWindowsDiskTakesAListAPlainWriteTakes)
{
    // "合并" writes a list onto an exFAT USB stick or an NTFS disk, mounted through their FUSE
    // drivers; another file fills the disk to its last byte; the list is written over with
    // itself or a shorter one. Both disks overwrite a file's clusters where they lie, as a
    // plain write does, and the save leaves nothing beside the list.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a disk";
    const std::string list = "手机号码.txt";
    const std::string oldText = storeText("13800000000 ", 200 * 1024);
    const std::string shorterText = storeText("18600000000 ", 120 * 1024);
    struct Case {
        const char* what;
        const char* type;
        const char* driver;
        bool shorter;
        bool namesFull; // the folder takes one name more, not two
    } cases[] = {
        {"exFAT, the same list", "exfat", "exfat-fuse", false, false},
        {"exFAT, a shorter list", "exfat", "exfat-fuse", true, false},
        {"NTFS, the same list", "ntfs", "ntfs-3g", false, false},
        {"NTFS, a shorter list", "ntfs", "ntfs-3g", true, false},
        {"NTFS, the same list, the new file's name not removed while it is open", "ntfs", "ntfs-3g", false, true},
        {"NTFS, a shorter list, the new file's name not removed while it is open", "ntfs", "ntfs-3g", true, true},
    };
    for (const auto& c : cases) {
        Folder dir;
        const std::string image = dir.file("disk.img");
        if (!makeDisk(image, c.type, 16)) {
            ADD_FAILURE() << "mkfs." << c.type << " is not installed";
            continue;
        }
        const std::string disk = dir.file("disk");
        ::mkdir(disk.c_str(), 0755);
        const std::string newText = c.shorter ? shorterText : oldText;
        const int result = inMountNamespace([&] {
            if (!mountDisk(image, disk, c.driver))
                return ::access("/dev/fuse", R_OK | W_OK) == 0 ? 9 : 78;
            const std::string home = disk + "/home";
            const std::string file = home + "/" + list;
            const std::string spare = disk + "/spare";
            ::mkdir(home.c_str(), 0755);
            core::writeFileReplacing(file, oldText);
            for (int n = 0; c.namesFull && n < 16; ++n)
                std::ofstream(spare + std::to_string(n));
            if (!fillToTheLastByte(disk))
                return 10;
            if (c.namesFull && !fillNamesBeside(home, list, spare))
                return 11;
            const std::set<std::string> names = namesIn(home);
            try {
                core::writeFileReplacing(file, newText);
            } catch (const core::EInOutError& e) {
                return 100 + e.errorCode;
            }
            if (!fileHolds(file, newText))
                return 12;
            return namesIn(home) == names ? 0 : 13;
        });
        if (result == 77)
            GTEST_SKIP() << "mounting is not allowed here";
        if (result == 78)
            GTEST_SKIP() << "FUSE is not available here";
        EXPECT_EQ(result, 0) << c.what << " (9 to 13: the step that failed; 100 + the save's errno)";
    }
}

// Shuts an ext4 file system down as a power cut would: what its journal has not committed
// is lost.
bool cutPower(const std::string& folder)
{
    constexpr unsigned long Ext4Shutdown = _IOR('X', 125, __u32);
    __u32 withoutLogFlush = 2;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ioctl(fd, Ext4Shutdown, &withoutLogFlush) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

TEST(WriteReplacing, AConfirmedSaveSurvivesACrash)
{
    Folder dir;
    const std::string image = dir.file("ext4.img");
    if (!makeDisk(image, "ext4", 32))
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    const std::string disk = dir.file("disk");
    ::mkdir(disk.c_str(), 0755);
    const int result = inMountNamespace([&] {
        if (!mountDisk(image, disk))
            return 77;
        const std::string store = disk + "/daruzizovavev.ini";
        const std::string progress = disk + "/vaxophonescan.ini";
        const std::string numbers = disk + "/numbers.txt";
        const std::string oldNumbers = storeText("13800000000 ", 64 * 1024);
        const std::string newNumbers = storeText("15900000000 ", 48 * 1024);
        { std::ofstream(store, std::ios::binary) << "old list\r\n"; }
        { std::ofstream(numbers, std::ios::binary) << oldNumbers; }
        if (::link(numbers.c_str(), (disk + "/numbers-copy.txt").c_str()) != 0)
            return 9;
        ::sync();
        // One file replaced, one made anew, one with two names written into; then the power
        // goes.
        core::writeFileReplacing(store, "new list\r\n");
        core::writeFileReplacing(progress, "http://www.baidu.com/\r\n6\r\nqcno\r\n8\r\n");
        core::writeFileReplacing(numbers, newNumbers);
        if (!cutPower(disk))
            return 10;
        if (!run("umount '" + disk + "'") || !mountDisk(image, disk))
            return 11;
        if (!fileHolds(store, "new list\r\n"))
            return 12;
        if (!fileHolds(progress, "http://www.baidu.com/\r\n6\r\nqcno\r\n8\r\n"))
            return 13;
        if (!fileHolds(numbers, newNumbers) || !fileHolds(disk + "/numbers-copy.txt", newNumbers))
            return 15;
        return output("ls -A '" + disk + "'") ==
                       "daruzizovavev.ini\nlost+found\nnumbers-copy.txt\nnumbers.txt\nvaxophonescan.ini\n"
                   ? 0
                   : 14;
    });
    if (result == 77)
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, 0);
}

// ---- Faults injected into one save -------------------------------------------------------

// What a save must leave as it was: the bytes, the file itself, its owner, permissions,
// names and attribute.
struct FileState {
    std::string bytes;
    struct stat st {};
    std::string origin; // an attribute of the user

    explicit FileState(const std::string& path) : bytes(output("cat '" + path + "'")), origin(attribute(path, "user.origin"))
    {
        ::stat(path.c_str(), &st);
    }
    bool operator==(const FileState& o) const
    {
        return bytes == o.bytes && st.st_ino == o.st.st_ino && st.st_uid == o.st.st_uid &&
               st.st_mode == o.st.st_mode && st.st_nlink == o.st.st_nlink && origin == o.origin;
    }
};

TEST(WriteFaults, AFailedSaveKeepsTheStoreAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the store to an ordinary user and to trace a save";
    if (!haveStrace())
        GTEST_SKIP() << "strace is not installed";
    struct Case {
        const char* what;
        bool secondName;
        bool throughLink; // the save names a symbolic link to the store
        const char* faults;
        int error;
        // The save makes its new file under its name from the start; LOCKED in faults
        // stands for the number of the look at that file once it is locked.
        bool named = false;
    } cases[] = {
        {"a shorter list written into a store with two names, its last flush failing", true, false,
         "-e trace=fsync -e inject=fsync:error=EIO:when=1 -P STORE", EIO},
        {"a store whose status cannot be read", false, false,
         "-e trace=newfstatat,statx -e inject=newfstatat,statx:error=EIO -P STORE", EIO},
        {"a store with two names on a network folder gone stale", true, false,
         "-e trace=newfstatat,statx -e inject=newfstatat,statx:error=ESTALE -P STORE", ESTALE},
        {"a store reached through a link, whose status cannot be read", false, true,
         "-e trace=newfstatat,statx -e inject=newfstatat,statx:error=ENOMEM -P STORE", ENOMEM},
        {"a store whose status is refused", false, false,
         "-e trace=newfstatat,statx -e inject=newfstatat,statx:error=EACCES -P STORE", EACCES},
        {"a store whose status cannot be read once it is found to be no link", false, false,
         "-e trace=newfstatat,statx -e inject=newfstatat,statx:error=EIO:when=2 -P STORE", EIO},
        {"a store whose writability cannot be checked", false, false,
         "-e trace=access,faccessat,faccessat2 -e inject=access,faccessat,faccessat2:error=EIO -P STORE", EIO},
        {"a store whose new file, made under its name, cannot be looked at once locked", false, false,
         "-e inject=newfstatat:error=EIO:when=LOCKED", EIO, true},
    };
    const std::string oldText = storeText("深圳 机械 手机:", 184000);
    const std::string newText = storeText("广州 招聘 手机:", 92000);
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(0755);
        const std::string store = dir.file("home/daruzizovavev.ini");
        const std::string second = dir.file("home/second");
        dir.write("home/daruzizovavev.ini", oldText);
        ASSERT_TRUE(setOwnerAndMode(store, 65534, 0640));
        ASSERT_TRUE(setAttribute(store, "user.origin", "清单"));
        ASSERT_TRUE(!c.secondName || ::link(store.c_str(), second.c_str()) == 0);
        ASSERT_TRUE(!c.throughLink || ::symlink("daruzizovavev.ini", dir.file("home/link").c_str()) == 0);
        std::string faults = c.faults;
        if (c.named) {
            const std::string named = withoutUnnamedFiles(store, newText);
            faults = named + faults.replace(faults.find("LOCKED"), 6,
                                            std::to_string(callNumber(store, newText, named, "newfstatat", "", "LOCK_EX)")));
        }
        const FileState before(store);
        const std::string listing = output("ls -A '" + dir.file("home") + "'");

        EXPECT_EQ(tracedSave(c.throughLink ? dir.file("home/link") : store, newText, faults), c.error) << c.what;

        EXPECT_TRUE(FileState(store) == before) << c.what;
        if (c.secondName) {
            EXPECT_TRUE(FileState(second) == before) << c.what;
        }
        EXPECT_EQ(output("ls -A '" + dir.file("home") + "'"), listing) << c.what;
    }
}

TEST(WriteFaults, ASaveCutOffLeavesNothingForGoodAndNoFileOfTheUsersGoes)
{
    if (!haveStrace())
        GTEST_SKIP() << "strace is not installed";
    // Beside the saved file lie the user's dated and numbered copies, named as the new
    // files of saves were named once, and a file whose name begins as the saved one's.
    const std::string longName = std::string(64, 'n') + "-2024.txt";
    const char* killedBeforeRename = "-e trace=rename -e inject=rename:signal=KILL";
    struct Case {
        const char* what;
        std::string name;
        const char* faults;
        bool secondName; // the next save writes into the file
    } cases[] = {
        {"killed just before the rename", "daruzizovavev.ini", killedBeforeRename, false},
        {"killed while its new file is flushed, before it has a name", "numbers.txt",
         "-e trace=fsync -e inject=fsync:signal=KILL:when=1", false},
        {"killed just before the rename, the next save writing into the file", "daruzizovavev.ini",
         killedBeforeRename, true},
        {"killed just before the rename, of a name longer than 64 letters", longName, killedBeforeRename, false},
    };
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(0755);
        const std::string home = dir.file("home");
        const std::string file = home + "/" + c.name;
        const std::string neighbour = c.name.substr(0, 64) + "-2025.txt";
        dir.write("home/" + c.name, "old list\r\n");
        dir.write("home/" + neighbour, "the other file\r\n");
        std::set<std::string> names = {c.name, neighbour};
        for (const char* end : {"20240517", "Backup01"}) {
            const std::string copy = "." + c.name.substr(0, 64) + "." + end;
            dir.write("home/" + copy, "the user's copy\r\n");
            names.insert(copy);
        }

        EXPECT_EQ(tracedSave(file, "cut off\r\n", c.faults), 128 + SIGKILL) << c.what;
        EXPECT_EQ(dir.read("home/" + c.name), "old list\r\n") << c.what;
        const std::set<std::string> withLeftover = namesIn(home);
        EXPECT_EQ(withLeftover.size(), names.size() + (c.faults == killedBeforeRename ? 1 : 0)) << c.what;

        // A save of the other file leaves it: it is no leftover of that file's saves.
        core::writeFileReplacing(home + "/" + neighbour, "the other file, saved\r\n");
        EXPECT_EQ(namesIn(home), withLeftover) << c.what;

        // The next save takes it away, and nothing else.
        if (c.secondName) {
            ASSERT_EQ(::link(file.c_str(), (home + "/second").c_str()), 0);
            names.insert("second");
        }
        core::writeFileReplacing(file, "new list\r\n");
        EXPECT_EQ(dir.read("home/" + c.name), "new list\r\n") << c.what;
        EXPECT_EQ(namesIn(home), names) << c.what;
        for (const std::string& name : names) {
            if (name[0] == '.') {
                EXPECT_EQ(dir.read("home/" + name), "the user's copy\r\n") << c.what << ": " << name;
            }
        }
    }
}

TEST(WriteFaults, ASaveUnderWayKeepsItsNewFile)
{
    if (!haveStrace())
        GTEST_SKIP() << "strace is not installed";
    // One save waits two seconds with its new file beside the store; another save of the
    // same file runs meanwhile. The first save's file is locked, and the other must not take
    // it for a leftover; or, where it was made under its name and not yet locked, the other
    // may take it, and the first save makes another.
    struct Case {
        const char* what;
        bool named; // the new file is made under its name from the start
        const char* faults;
    } cases[] = {
        {"waiting before its rename", false, "-e trace=rename -e inject=rename:delay_enter=2000000"},
        {"waiting before the lock of its new file, made under its name", true,
         "-e inject=flock:delay_enter=2000000:when=1"},
    };
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(0755);
        const std::string store = dir.file("home/daruzizovavev.ini");
        dir.write("home/daruzizovavev.ini", "old list\r\n");
        const std::string faults = (c.named ? withoutUnnamedFiles(store, "first\r\n") : "") + c.faults;
        const pid_t first = ::fork();
        if (first == 0)
            ::_exit(tracedSave(store, "first\r\n", faults));
        bool waiting = false;
        for (int tries = 0; tries < 200 && !waiting; ++tries) {
            ::usleep(25000);
            waiting = namesIn(dir.file("home")).size() == 2;
        }
        EXPECT_TRUE(waiting) << c.what << ": the first save's new file shows";
        core::writeFileReplacing(store, "second\r\n");
        EXPECT_EQ(dir.read("home/daruzizovavev.ini"), "second\r\n") << c.what;
        int status = 0;
        ::waitpid(first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": the first save ends well";
        EXPECT_EQ(dir.read("home/daruzizovavev.ini"), "first\r\n") << c.what;
        EXPECT_EQ(namesIn(dir.file("home")), std::set<std::string>{"daruzizovavev.ini"}) << c.what;
    }
}

TEST(WriteFaults, ANewFileWhoseNameTheDiskKeepsGoesOnceTheWriteIsOver)
{
    // A full disk takes the save's new file but not its content, and refuses to remove its
    // name while it is open and once more just after it is closed, as ntfs-3g may: the list
    // is written in place, and the name is removed once that write is over. A file of the
    // user's that has taken the name meanwhile stays.
    if (!haveStrace())
        GTEST_SKIP() << "strace is not installed";
    struct Case {
        const char* what;
        bool nameTaken;
    } cases[] = {
        {"the name removed after the write", false},
        {"the name taken by a file of the user's while the list is written", true},
    };
    const std::string oldText = storeText("13800000000 ", 64 * 1024);
    const std::string newText = storeText("15900000000 ", 48 * 1024);
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(0755);
        const std::string home = dir.file("home");
        const std::string store = home + "/numbers.txt";
        const std::string trace = dir.file("trace");
        dir.write("home/numbers.txt", oldText);
        dir.write("mine", "the user's file\r\n");
        const std::string faults = withoutUnnamedFiles(store, newText) +
                                   "-e inject=write:error=ENOSPC:when=1 -e inject=unlink:error=ENOSPC:when=1..2 " +
                                   (c.nameTaken ? "-e inject=pwrite64:delay_enter=2000000:when=1" : "");
        const pid_t save = ::fork();
        if (save == 0)
            ::_exit(tracedSave(store, newText, faults, false, trace));
        std::string taken;
        for (int tries = 0; c.nameTaken && tries < 200 && taken.empty(); ++tries) {
            ::usleep(25000);
            for (const std::string& name : namesIn(home)) {
                if (name.rfind(".numbers.txt.mobilesearch-save-", 0) == 0 &&
                    ::rename(dir.file("mine").c_str(), (home + "/" + name).c_str()) == 0)
                    taken = name;
            }
        }
        int status = 0;
        ::waitpid(save, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": the save ends well";
        EXPECT_EQ(dir.read("home/numbers.txt"), newText) << c.what;
        if (c.nameTaken) {
            EXPECT_FALSE(taken.empty()) << c.what << ": the new file's name shows";
            EXPECT_EQ(namesIn(home), (std::set<std::string>{"numbers.txt", taken})) << c.what;
            EXPECT_EQ(dir.read("home/" + taken), "the user's file\r\n") << c.what;
            continue;
        }
        EXPECT_EQ(namesIn(home), std::set<std::string>{"numbers.txt"}) << c.what;
        // Else the faults missed the new file, and the row proves nothing.
        std::istringstream lines(dir.read("trace"));
        int refused = 0;
        bool written = false, removedAfter = false;
        for (std::string line; std::getline(lines, line);) {
            written = written || line.find(" pwrite64(") != std::string::npos;
            if (line.find(" unlink(") != std::string::npos) {
                refused += line.find("(INJECTED)") != std::string::npos ? 1 : 0;
                removedAfter = written && line.find(") = 0") != std::string::npos;
            }
        }
        EXPECT_EQ(refused, 2) << c.what;
        EXPECT_TRUE(removedAfter) << c.what << ": the name goes after the list is written";
    }
}

TEST(WriteInPlace, TheRoomCheckPastTheEndIsCutOffAgainOnEveryPath)
{
    // On disks that do not overwrite in place (btrfs, and XFS where a copy made with cp
    // --reflink shares the store's blocks), and in a folder closed to the store's owner (no
    // scratch file can be made there), the room for the new list is checked by writing it
    // past the store's end. Cutting that off fails once; it is tried again.
    if (!haveStrace())
        GTEST_SKIP() << "strace is not installed";
    const std::string oldText = storeText("深圳 机械 手机:", 100 * 1024);
    const std::string newText = storeText("广州 招聘 手机:", 50 * 1024) + oldText;
    for (const auto& [type, megabytes] : {std::pair<std::string, int>{"btrfs", 128}, {"xfs", 300}}) {
        Folder dir;
        const std::string trace = dir.file("trace");
        const std::string image = dir.file("disk.img");
        if (!makeDisk(image, type, megabytes)) {
            ADD_FAILURE() << "mkfs." << type << " is not installed";
            continue;
        }
        dir.makeHome(0755);
        const std::string disk = dir.file("home");
        const int result = inMountNamespace([&] {
            if (!mountDisk(image, disk))
                return 77;
            const std::string home = disk + "/home";
            const std::string store = home + "/daruzizovavev.ini";
            ::mkdir(home.c_str(), 0755);
            for (const char* error : {"EIO", "ENOSPC"}) {
                { std::ofstream(store, std::ios::binary) << oldText; }
                if (!setOwnerAndMode(store, 65534, 0644))
                    return 10;
                if (type == "xfs" && !run("cp --reflink=always '" + store + "' '" + store + ".copy'"))
                    return 12;
                const int saved = tracedSave(
                    store, newText, std::string("-e trace=ftruncate -e inject=ftruncate:error=") + error + ":when=1 -P STORE",
                    true, trace);
                if (saved != 0)
                    return 20 + saved % 50;
                if (!fileHolds(store, newText))
                    return 11;
                // Else the save never cut anything off, and the fault proves nothing.
                const std::string cuts = output("cat '" + trace + "'");
                if (cuts.find(std::string("= -1 ") + error + " (") == std::string::npos ||
                    cuts.find("(INJECTED)") == std::string::npos)
                    return 13;
            }
            return 0;
        });
        if (result == 77)
            GTEST_SKIP() << "mounting is not allowed here";
        EXPECT_EQ(result, 0) << type << " (10 to 13: the step that failed; 20 + errno where the save failed)";
    }
}

// ---- Names a new file beside the saved one cannot take -----------------------------------

// A folder under base, made here, whose path leaves room for "/" and name and then spare
// bytes more before the system's path limit.
std::string folderNearPathLimit(const std::string& base, const std::string& name, size_t spare)
{
    const size_t length = PATH_MAX - 1 - spare - 1 - name.size();
    std::string folder = base;
    while (folder.size() < length) {
        size_t part = std::min<size_t>(200, length - folder.size() - 1);
        if (length - folder.size() - 1 - part == 1)
            --part; // "/" and one letter at least are left for the next one
        folder += "/" + std::string(part, 'd');
        ::mkdir(folder.c_str(), 0755);
    }
    return folder;
}

// Sets the process's umask for as long as it lives.
struct UmaskFor {
    explicit UmaskFor(mode_t mask) : before(::umask(mask)) {}
    ~UmaskFor() { ::umask(before); }
    const mode_t before;
};

// What a save of content as file gives: 0, or the error number it raised. With faults, the
// save program makes it under strace, as tracedSave does.
int saveResult(const std::string& file, const std::string& content, const char* faults)
{
    if (faults)
        return tracedSave(file, content, faults);
    try {
        core::writeFileReplacing(file, content);
        return 0;
    } catch (const core::EInOutError& e) {
        return e.errorCode;
    }
}

TEST(WriteNames, ANameThatOnlyAPlainWriteCanTakeIsSaved)
{
    // "保存" of a result list under a long Chinese name, on a USB stick (exFAT, through its
    // FUSE driver, takes only valid UTF-8 names), and in a folder whose path leaves a few
    // bytes before the system's limit (the new file's longer name does not fit there); and
    // names refused by a disk's driver, injected into a save. The save and the check before
    // it succeed as a plain write of the name would, and a list made in place gets what a
    // plain create gives it: 0666 less the umask.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a disk and to hand the list to another owner";
    const UmaskFor umask(022);
    const std::string longName = "手机号码搜索结果列表二零二六年十二月十七日广州深圳上海北京客户名单.txt";
    // Near the path limit a short name: the new file's name is the longer one.
    const std::string shortName = "客户名单.txt";
    const char* refusedWhenNamed = "-e trace=linkat -e inject=linkat:error=EILSEQ";
    struct Case {
        const char* what;
        bool exfat;         // on an exFAT disk; elsewhere in the test's folder
        bool nearPathLimit;
        bool exists;
        const char* faults; // strace's, in a save by the save program; MADE: the calls that make the new file
        bool replaced;      // through a new file; otherwise written into
        // With faults, for a new list: what the disk says to the name of the check's probe.
        const char* probeRefused = nullptr;
    } cases[] = {
        {"a new list near the path limit", false, true, false, nullptr, false},
        {"a list near the path limit saved over", false, true, true, nullptr, false},
        {"a new list whose new file's name is refused when it is given", false, false, false, refusedWhenNamed, false,
         "EILSEQ"},
        {"a list whose new file's name is refused when it is given", false, false, true, refusedWhenNamed, false},
        {"a list on a disk without unnamed files that refuses the new file's name", false, false, true,
         "-e inject=openat:error=EINVAL:when=MADE", false},
        {"a new list on a disk without unnamed files that refuses the new file's name", false, false, false,
         "-e inject=openat:error=EINVAL:when=MADE", false, "EINVAL"},
        // Last: where mounting is not allowed, the test ends here.
        {"a new list on exFAT", true, false, false, nullptr, true},
        {"a list on exFAT saved over", true, false, true, nullptr, true},
    };
    const std::string oldText = storeText("13800000000 ", 60 * 1024);
    const std::string newText = storeText("15900000000 ", 90 * 1024);
    for (const auto& c : cases) {
        if (c.faults && !haveStrace())
            continue; // strace is not installed
        Folder dir;
        const std::string image = dir.file("exfat.img");
        if (c.exfat && !makeDisk(image, "exfat", 16)) {
            ADD_FAILURE() << "mkfs.exfat is not installed";
            continue;
        }
        dir.makeHome(0755);
        const std::string& name = c.nearPathLimit ? shortName : longName;
        const std::string home = c.nearPathLimit ? folderNearPathLimit(dir.file("home"), name, 4) : dir.file("home");
        const std::string file = home + "/" + name;
        const auto body = [&] {
            if (c.exfat && !mountDisk(image, home, "exfat-fuse"))
                return ::access("/dev/fuse", R_OK | W_OK) == 0 ? 9 : 78;
            struct stat before {};
            if (c.exists) {
                { std::ofstream(file, std::ios::binary) << oldText; }
                if ((!c.exfat && !setOwnerAndMode(file, 65534, 0640)) || ::stat(file.c_str(), &before) != 0)
                    return 1;
            }
            std::string faults = c.faults ? c.faults : "";
            if (const size_t at = faults.find("MADE"); at != std::string::npos) {
                // The unnamed file, then the one made under its name.
                const int made = callNumber(file, newText, "", "openat", "O_TMPFILE");
                faults.replace(at, 4, std::to_string(made) + ".." + std::to_string(made + 1));
            }
            if (!c.exists && !c.faults) {
                // The check before the save answers as the save does, and leaves nothing.
                try {
                    core::checkWritable(file);
                } catch (const core::EInOutError&) {
                    return 2;
                }
                if (!namesIn(home).empty())
                    return 3;
            } else if (c.probeRefused) {
                // The same where the disk refuses the name of the probe, made under its name.
                const std::string trace = dir.file("trace");
                tracedSave(file, "", "", false, trace, "--check");
                const int probe = callNumberIn(dir.read("trace"), "openat", "mobilesearch-save-");
                if (tracedSave(file, "", "-e inject=openat:error=" + std::string(c.probeRefused) + ":when=" +
                                             std::to_string(probe),
                               false, trace, "--check") != 0 ||
                    dir.read("trace").find("(INJECTED)") == std::string::npos)
                    return 2;
                if (!namesIn(home).empty())
                    return 3;
            }
            if (const int saved = saveResult(file, newText, c.faults ? faults.c_str() : nullptr); saved != 0)
                return 100 + saved;
            if (!fileHolds(file, newText))
                return 4;
            if (namesIn(home) != std::set<std::string>{name})
                return 5;
            struct stat after {};
            if (::stat(file.c_str(), &after) != 0)
                return 6;
            if (c.exists && (after.st_uid != before.st_uid || after.st_gid != before.st_gid || after.st_mode != before.st_mode))
                return 7;
            if (c.exists && (after.st_ino != before.st_ino) != c.replaced)
                return 8;
            // exFAT keeps no permissions: its driver gives every file the same.
            if (!c.exists && !c.exfat && (after.st_mode & 07777) != 0644)
                return 10;
            return 0;
        };
        const int result = c.exfat ? inMountNamespace(body) : body();
        if (result == 77)
            GTEST_SKIP() << "mounting is not allowed here";
        if (result == 78)
            GTEST_SKIP() << "FUSE is not available here";
        EXPECT_EQ(result, 0) << c.what << " (the step that failed, or 100 + the save's errno)";
    }
}

} // namespace

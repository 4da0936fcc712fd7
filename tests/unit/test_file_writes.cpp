// What a write of a stored file keeps, and how it fails, on real file systems: access lists,
// extended attributes and flags carried over, a new file made as a plain create makes it,
// failed writes in place, copy-on-write disks and a crash right after a save.
#include "core/Errors.h"
#include "core/StoredFiles.h"
#include "FileFixtures.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

bool haveAclTools() { return run("getfacl --version") && run("setfacl --version"); }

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
        // The owner may read it, but only the administrator may set it on a new file.
        {"an attribute its owner cannot set", 65534,
         [](const std::string& f) { return setAttribute(f, "security.origin", "kept"); }, true, true},
    };
    for (const auto& c : cases) {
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

        EXPECT_EQ(inChild([&] {
            core::writeFileReplacing(file, "new");
            return 0;
        }, c.asOwner), 0) << c.what;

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
    // A store with two names is written into: here the file size limit lies below the old
    // file's size, and the new list, shorter than the old, still reaches past it.
    {
        Folder dir;
        const std::string oldText = storeText("深圳 机械 手机:", 100 * 1024);
        const std::string newText = storeText("广州 招聘 手机:", 80 * 1024);
        dir.write("daruzizovavev.ini", oldText);
        ASSERT_EQ(::link(dir.file("daruzizovavev.ini").c_str(), dir.file("second").c_str()), 0);
        EXPECT_EQ(inChild([&] {
            limitFileSize(64 * 1024);
            core::writeFileReplacing(dir.file("daruzizovavev.ini"), newText);
            return 0;
        }, false), failedWith(EFBIG));
        EXPECT_TRUE(dir.read("daruzizovavev.ini") == oldText);
        EXPECT_TRUE(dir.read("second") == oldText);
        EXPECT_EQ(dir.entries(), 2);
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
        { std::ofstream(store, std::ios::binary) << "old list\r\n"; }
        ::sync();
        // One file replaced, one made anew; then the power goes.
        core::writeFileReplacing(store, "new list\r\n");
        core::writeFileReplacing(progress, "http://www.baidu.com/\r\n6\r\nqcno\r\n8\r\n");
        if (!cutPower(disk))
            return 10;
        if (!run("umount '" + disk + "'") || !mountDisk(image, disk))
            return 11;
        if (!fileHolds(store, "new list\r\n"))
            return 12;
        if (!fileHolds(progress, "http://www.baidu.com/\r\n6\r\nqcno\r\n8\r\n"))
            return 13;
        return output("ls -A '" + disk + "'") == "daruzizovavev.ini\nlost+found\nvaxophonescan.ini\n" ? 0 : 14;
    });
    if (result == 77)
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, 0);
}

} // namespace

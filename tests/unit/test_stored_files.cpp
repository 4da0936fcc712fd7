/*
 * Tests the stored-file helpers: line-end normalizing, reading and formatting the progress file,
 * errno texts, and above all writeFileReplacing. The write tests expect a file's content to be
 * replaced whole, or the old content kept under every name when the write fails. They also expect
 * symlinks to be followed and a file's inode, owner and mode to stay the same. Folder, inChild,
 * inMountNamespace and the other helpers come from FileFixtures.h. Cases that set up files of
 * other owners need root and skip without it; mount cases skip when the child returns 77.
 */
#include "core/Errors.h"
#include "core/IntConv.h"
#include "core/StoredFiles.h"
#include "FileFixtures.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetests;

namespace {

// Each break becomes one CRLF: "a\n\rb" holds an LF and then a lone CR, which makes two breaks,
// and in "a\r\r\nb" a lone CR is followed by a CRLF.
TEST(LineEnds, EveryKindOfBreakBecomesCrLf)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::normalizeLineEnds(c.in), c.out) << c.in;
}

// A CR without an LF after it stays inside the line, as "thr\ree" shows. Once the lines run out,
// every read returns an empty string.
TEST(ProgressReader, LinesEndAtCrLfOrLfAndReadsPastTheEndAreEmpty)
{
    Folder dir;
    dir.write("p", "one\r\ntwo\nthr\ree\r\n");
    core::ProgressFileReader reader(dir.file("p"));
    EXPECT_EQ(reader.readLine(), "one");
    EXPECT_EQ(reader.readLine(), "two");
    EXPECT_EQ(reader.readLine(), "thr\ree");
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.readLine(), "");
}

// The error keeps errno (ENOENT, 2) and formats its message as "I/O error " followed by that code.
TEST(ProgressReader, MissingFileIsAnInputOutputError)
{
    Folder dir;
    try {
        core::ProgressFileReader reader(dir.file("none"));
        FAIL();
    } catch (const core::EInOutError& e) {
        EXPECT_EQ(e.errorCode, ENOENT);
        EXPECT_EQ(e.message(), "I/O error 2");
    }
}

// Line two holds keywordIndex minus one: 0 gives -1 and 11 gives 10. INT32_MIN stays INT32_MIN
// instead of wrapping to INT32_MAX, so StrToInt reads every case back as keywordIndex - 1 except
// that one. Line three is qcyes or qcno, from the flag.
TEST(ProgressFormat, FourLinesWithCrLfWhoseLineTwoReadsBack)
{
    EXPECT_EQ(core::formatProgressFile("http://x", 0, false, 8), "http://x\r\n-1\r\nqcno\r\n8\r\n");
    EXPECT_EQ(core::formatProgressFile("", 11, true, 1000), "\r\n10\r\nqcyes\r\n1000\r\n");
    struct Case {
        int32_t keywordIndex;
        const char* line2;
    } cases[] = {{-5, "-6"}, {INT32_MAX, "2147483646"}, {INT32_MIN + 1, "-2147483648"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        const std::string text = core::formatProgressFile("e", c.keywordIndex, false, 1);
        EXPECT_EQ(text, std::string("e\r\n") + c.line2 + "\r\nqcno\r\n1\r\n") << c.keywordIndex;
        EXPECT_EQ(core::StrToInt(c.line2), c.keywordIndex == INT32_MIN ? INT32_MIN : c.keywordIndex - 1);
    }
}

// An errno without its own text, such as EISDIR (21), falls back to "I/O error 21".
TEST(IoErrorText, MapsErrnoToTheUsersTexts)
{
    EXPECT_EQ(core::ioErrorText(EACCES), "File access denied");
    EXPECT_EQ(core::ioErrorText(EPERM), "File access denied");
    EXPECT_EQ(core::ioErrorText(EROFS), "File access denied");
    EXPECT_EQ(core::ioErrorText(ENOSPC), "Disk full");
    EXPECT_EQ(core::ioErrorText(EISDIR), "I/O error 21");
}

// entries() of 1 shows that no temporary file is left beside the target.
TEST(WriteReplacing, CreatesAndReplacesWholeFiles)
{
    Folder dir;
    core::writeFileReplacing(dir.file("f"), "first");
    EXPECT_EQ(dir.read("f"), "first");
    core::writeFileReplacing(dir.file("f"), "");
    EXPECT_EQ(dir.read("f"), "");
    EXPECT_EQ(dir.entries(), 1);
}

// With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the test
// process. The limit is put back before the file is read.
TEST(WriteReplacing, FailedWriteLeavesTheOldFileWhole)
{
    Folder dir;
    dir.write("f", "old content");
    // Writes past 16 bytes fail with EFBIG, as a full disk would fail them.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        core::writeFileReplacing(dir.file("f"), std::string(4096, 'x'));
    } catch (const core::EInOutError& e) {
        raised = true;
        EXPECT_EQ(e.errorCode, EFBIG);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(raised);
    EXPECT_EQ(dir.read("f"), "old content");
    EXPECT_EQ(dir.entries(), 1) << "the temporary file is removed";
}

// A folder as the target and a path under a plain file both raise, and the plain file keeps its
// content.
TEST(WriteReplacing, UnwritablePlacesRaise)
{
    Folder dir;
    dir.write("plain", "x");
    ::mkdir(dir.file("folder").c_str(), 0755);
    EXPECT_THROW(core::writeFileReplacing(dir.file("folder"), "y"), core::EInOutError);
    EXPECT_THROW(core::writeFileReplacing(dir.file("plain") + "/f", "y"), core::EInOutError);
    EXPECT_EQ(dir.read("plain"), "x");
}

// A 0444 file is refused as a plain open would refuse it, even though the folder allows a rename
// over it. isReadOnlyFile is false for a missing file.
TEST(WriteReplacing, ReadOnlyFileIsRefusedAndKept)
{
    Folder dir;
    dir.write("f", "old");
    ::chmod(dir.file("f").c_str(), 0444);
    try {
        core::writeFileReplacing(dir.file("f"), "new");
        FAIL();
    } catch (const core::EInOutError& e) {
        EXPECT_EQ(e.message(), "File access denied");
    }
    EXPECT_EQ(dir.read("f"), "old");
    EXPECT_EQ(dir.entries(), 1);
    EXPECT_TRUE(core::isReadOnlyFile(dir.file("f")));
    ::chmod(dir.file("f").c_str(), 0644);
    EXPECT_FALSE(core::isReadOnlyFile(dir.file("f")));
    EXPECT_FALSE(core::isReadOnlyFile(dir.file("none")));
}

// chain points to sub/relative, which holds ../target. That path is resolved from sub, the folder
// the link lies in, so the write must reach dir/target while both links stay links and target
// keeps mode 0640.
TEST(WriteReplacing, FollowsLinksAndWritesAFileWithSeveralNamesInPlace)
{
    Folder dir;
    dir.write("target", "old");
    ::chmod(dir.file("target").c_str(), 0640);
    ::mkdir(dir.file("sub").c_str(), 0755);
    ASSERT_EQ(::symlink("../target", dir.file("sub/relative").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("sub/relative").c_str(), dir.file("chain").c_str()), 0);
    core::writeFileReplacing(dir.file("chain"), "through two links");
    EXPECT_EQ(dir.read("target"), "through two links");
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("chain").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("sub/relative").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(dir.file("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A link to a name not yet taken creates the file there, as a plain write does.
    ASSERT_EQ(::symlink("made", dir.file("dangling").c_str()), 0);
    core::writeFileReplacing(dir.file("dangling"), "new");
    EXPECT_EQ(dir.read("made"), "new");
    ASSERT_EQ(::lstat(dir.file("dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Both names of a file see the new content: it is the same file still.
    dir.write("first", "old");
    // A second hard link makes st_nlink 2. The write must keep the inode so that both names see
    // it.
    ASSERT_EQ(::link(dir.file("first").c_str(), dir.file("second").c_str()), 0);
    struct stat before;
    ::stat(dir.file("first").c_str(), &before);
    core::writeFileReplacing(dir.file("first"), "shared");
    EXPECT_EQ(dir.read("second"), "shared");
    ASSERT_EQ(::stat(dir.file("first").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);
    EXPECT_EQ(st.st_nlink, 2u);

    // A name as long as a name can be still leaves room for the temporary file.
    const std::string longName(255, 'n');
    dir.write(longName, "old");
    core::writeFileReplacing(dir.file(longName), "long");
    EXPECT_EQ(dir.read(longName), "long");
}

// The test sets things up as root, and inChild(..., true) runs the write as an ordinary user. The
// cases expect that user to succeed exactly where opening the file for writing would succeed. In a
// closed folder the user's own file or a file writable by all is written although no new file
// could be made beside it. In a sticky or open folder, a file of another user keeps its owner and
// mode.
TEST(WriteReplacing, AnOrdinaryUserWritesWhereAPlainWriteWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up files of other owners";
    struct Case {
        const char* what;
        mode_t folderMode;
        bool fileExists;
        uid_t fileOwner;
        mode_t fileMode;
        int result; // of the write as the ordinary user
        const char* content;
    } cases[] = {
        {"folder closed, own file", 0755, true, 65534, 0644, 0, "new"},
        {"folder closed, file writable by all", 0755, true, 0, 0666, 0, "new"},
        {"folder closed, file of another", 0755, true, 0, 0644, failedWith(EACCES), "old"},
        {"folder closed, no file", 0755, false, 0, 0, failedWith(EACCES), nullptr},
        {"shared folder with the sticky bit, file writable by all", 01777, true, 0, 0666, 0, "new"},
        {"open folder, file of another writable by all", 0777, true, 0, 0666, 0, "new"},
        {"open folder, no file", 0777, false, 0, 0, 0, "new"},
    };
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(c.folderMode);
        const std::string file = dir.file("home/vaxophonescan.ini");
        if (c.fileExists) {
            dir.write("home/vaxophonescan.ini", "old");
            ASSERT_TRUE(setOwnerAndMode(file, c.fileOwner, c.fileMode));
        }
        // failedWith(code) is the result inChild reports when the write raised with that errno. A
        // case that expects a failure must find the old content, or no file at all.
        const int result = inChild([&] {
            core::writeFileReplacing(file, "new");
            return 0;
        }, true);
        EXPECT_EQ(result, c.result) << c.what;
        if (c.content) {
            EXPECT_EQ(dir.read("home/vaxophonescan.ini"), c.content) << c.what;
        } else {
            EXPECT_NE(::access(file.c_str(), F_OK), 0) << c.what;
        }
        struct stat st;
        if (c.fileExists && ::stat(file.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_uid, c.fileOwner) << c.what << ": the file keeps its owner";
            EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.what;
        }
        EXPECT_EQ(dir.entries() , 1) << c.what;
    }
}

// Writing as root must not hand the file to root: uid and gid 65534 and the uncommon mode 0604
// stay.
TEST(WriteReplacing, TheAdministratorKeepsAFilesOwnerAndPermissions)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    Folder dir;
    dir.write("f", "old");
    ASSERT_EQ(::chown(dir.file("f").c_str(), 65534, 65534), 0);
    ::chmod(dir.file("f").c_str(), 0604);
    core::writeFileReplacing(dir.file("f"), "new");
    struct stat st;
    ASSERT_EQ(::stat(dir.file("f").c_str(), &st), 0);
    EXPECT_EQ(dir.read("f"), "new");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// The old text of about 3000 bytes fits under the 8192-byte limit and the new text of about 12000
// does not. Every setup that needs an in-place write must fail with EFBIG and keep the old content
// under every name. It must then grow to the new text and shrink to "short\r\n" in the same inode,
// owner and mode.
TEST(WriteReplacing, AnInPlaceWriteThatDoesNotFitKeepsTheOldFileUnderEveryName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up files of other owners";
    const std::string oldText = storeText("深圳 机械 手机:", 3000);
    const std::string newText = storeText("广州 招聘 手机:", 12000);
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
        bool secondName;
        bool ordinaryUser;
    } cases[] = {
        {"a file with two names", 0755, 0, 0644, true, false},
        {"a file with two names, of an ordinary user", 0777, 65534, 0640, true, true},
        {"the user's own file in a folder closed to the user", 0755, 65534, 0644, false, true},
        {"a file of another user, writable by all", 0777, 0, 0666, false, true},
        {"a file of another user in a shared folder with the sticky bit", 01777, 0, 0666, false, true},
    };
    for (const auto& c : cases) {
        Folder dir;
        dir.makeHome(c.folderMode);
        const std::string file = dir.file("home/daruzizovavev.ini");
        dir.write("home/daruzizovavev.ini", oldText);
        ASSERT_TRUE(setOwnerAndMode(file, c.fileOwner, c.fileMode));
        if (c.secondName) {
            ASSERT_EQ(::link(file.c_str(), dir.file("home/second").c_str()), 0);
        }
        struct stat before;
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        const int names = dir.entries();

        // Room for the old content but not for the new: the write fails and nothing of
        // the old content is lost.
        EXPECT_EQ(inChild([&] {
            limitFileSize(8192);
            core::writeFileReplacing(file, newText);
            return 0;
        }, c.ordinaryUser), failedWith(EFBIG)) << c.what;
        EXPECT_TRUE(dir.read("home/daruzizovavev.ini") == oldText) << c.what;
        if (c.secondName) {
            EXPECT_TRUE(dir.read("home/second") == oldText) << c.what;
        }

        // With room it grows, then shrinks, and stays the same file.
        for (const std::string& text : {newText, std::string("short\r\n")}) {
            EXPECT_EQ(inChild([&] {
                core::writeFileReplacing(file, text);
                return 0;
            }, c.ordinaryUser), 0) << c.what;
            EXPECT_TRUE(dir.read("home/daruzizovavev.ini") == text) << c.what;
            if (c.secondName) {
                EXPECT_TRUE(dir.read("home/second") == text) << c.what;
            }
        }
        struct stat after;
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_uid, c.fileOwner) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.fileMode) << c.what;
        EXPECT_EQ(dir.entries(), names) << c.what << ": no temporary file is left";
    }
}

// Worked numbers: 58 KB added to 200 KB needs 58 of the 120 KB free, so it fits, though a whole
// new 258 KB file beside the old one would not. 90 KB added to 30 KB needs 90 with only 20 free,
// so it fails. The XFS case adding 1200 KB with 900 free fails the same way.
TEST(WriteReplacing, ANearlyFullDiskTakesWhatAPlainWriteWouldTake)
{
    // Keywords added to the store on a nearly full disk. Where the disk has the room the
    // file grows by, the new list is written, as a plain write would write it, though a
    // whole new file would not fit beside the old one. Where it has not, the save fails with
    // "Disk full", every name keeps the old list, and once there is room again it is made.
    struct Case {
        const char* what;
        const char* type; // of the disk
        bool secondName;
        size_t oldSize, free, added;
        bool fits;
    } cases[] = {
        {"58 KB added to 200 KB, 120 KB free", "tmpfs", false, 200, 120, 58, true},
        {"58 KB added to 200 KB, 120 KB free, two names", "tmpfs", true, 200, 120, 58, true},
        {"58 KB added to 200 KB, 120 KB free", "ext4", false, 200, 120, 58, true},
        {"58 KB added to 200 KB, 120 KB free, two names", "ext4", true, 200, 120, 58, true},
        {"90 KB added to 30 KB, 20 KB free", "tmpfs", false, 30, 20, 90, false},
        {"90 KB added to 30 KB, 20 KB free, two names", "tmpfs", true, 30, 20, 90, false},
        {"90 KB added to 30 KB, 20 KB free", "ext4", false, 30, 20, 90, false},
        // XFS overwrites the blocks the store has where they lie, as ext4 does.
        {"200 KB added to 1500 KB, 900 KB free", "xfs", false, 1500, 900, 200, true},
        {"200 KB added to 1500 KB, 900 KB free, two names", "xfs", true, 1500, 900, 200, true},
        {"1200 KB added to 300 KB, 900 KB free", "xfs", false, 300, 900, 1200, false},
    };
    for (const auto& c : cases) {
        Folder dir;
        const std::string disk = dir.file("disk");
        ::mkdir(disk.c_str(), 0755);
        const std::string image = dir.file("disk.img");
        if (std::string(c.type) != "tmpfs" && !makeDisk(image, c.type, std::string(c.type) == "xfs" ? 300 : 8))
            GTEST_SKIP() << "mkfs." << c.type << " is not installed";
        const std::string oldText = storeText("深圳 机械 手机:", c.oldSize * 1024);
        const std::string newText = storeText("广州 招聘 手机:", c.added * 1024) + oldText;
        // Each step that goes wrong returns its own code from 10 to 16, so the failure message
        // names the step. 77 means the disk could not be mounted.
        const int result = inMountNamespace([&] {
            if (std::string(c.type) == "tmpfs" ? ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0
                                               : !mountDisk(image, disk))
                return 77;
            const std::string store = disk + "/daruzizovavev.ini";
            const std::string second = disk + "/second";
            { std::ofstream(store, std::ios::binary) << oldText; }
            if (c.secondName && ::link(store.c_str(), second.c_str()) != 0)
                return 10;
            if (!fillLeaving(disk, c.free * 1024))
                return 11;
            const auto holds = [&](const std::string& text) {
                return fileHolds(store, text) && (!c.secondName || fileHolds(second, text));
            };
            if (!c.fits) {
                try {
                    core::writeFileReplacing(store, newText);
                    return 12;
                } catch (const core::EInOutError& e) {
                    if (e.message() != "Disk full")
                        return 13;
                }
                if (!holds(oldText))
                    return 14;
                // Once the filler is emptied there is room, and the same save must now succeed.
                emptyFiller(disk);
            }
            core::writeFileReplacing(store, newText);
            if (!holds(newText))
                return 15;
            // The listing ignores the filler and lost+found. Anything other than the store and its
            // second name would be a leftover temporary file.
            return output("ls -A '" + disk + "' | grep -v -e filler -e lost+found") ==
                           (c.secondName ? "daruzizovavev.ini\nsecond\n" : "daruzizovavev.ini\n")
                       ? 0
                       : 16;
        });
        if (result == 77)
            GTEST_SKIP() << "mounting is not allowed here";
        EXPECT_EQ(result, 0) << c.type << ": " << c.what << " (" << failedWith(ENOSPC) << ": Disk full)";
    }
}

// The first write is limited to 64 bytes, so the 100 bytes fail with EFBIG while the 23-byte old
// content of real stays whole. The second write must show "new" both through the bind-mounted name
// and in real.
TEST(WriteReplacing, AFileThatCannotBeRenamedOverIsWrittenInPlace)
{
    // A file bind-mounted over the name: renaming over it is refused ("busy"), writing
    // into it is not.
    Folder dir;
    dir.write("real", "old content of the file");
    dir.write("name", "");
    const std::string name = dir.file("name");
    const std::string real = dir.file("real");
    const int result = inMountNamespace([&] {
        if (::mount(real.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        try {
            limitFileSize(64);
            core::writeFileReplacing(name, std::string(100, 'x'));
            return 20;
        } catch (const core::EInOutError& e) {
            if (e.errorCode != EFBIG || !fileHolds(real, "old content of the file"))
                return 21;
        }
        core::writeFileReplacing(name, "new");
        if (!fileHolds(name, "new") || !fileHolds(real, "new"))
            return 22;
        return 0;
    });
    if (result == 77)
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, 0) << "1000 + errno when the write raised: " << result;
}

// Linux follows at most 40 symbolic links while resolving a path. The open() probe confirms that,
// and writeFileReplacing must succeed at 40 and raise ELOOP at 41 without touching target.
TEST(WriteReplacing, FollowsAsManyLinksAsTheSystemDoes)
{
    for (int links : {40, 41}) {
        Folder dir;
        dir.write("target", "old");
        std::string next = "target";
        // l1 points to target, and each further link points to the one before it, so next ends as
        // the outermost name.
        for (int i = 1; i <= links; ++i) {
            // GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for "literal" + std::string&&
            // (GCC bugs 105329, 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            const std::string name = "l" + std::to_string(i);
#pragma GCC diagnostic pop
            ASSERT_EQ(::symlink(next.c_str(), dir.file(name).c_str()), 0);
            next = name;
        }
        const std::string first = dir.file(next);
        const int fd = ::open(first.c_str(), O_RDONLY);
        const bool systemFollows = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(systemFollows, links == 40);
        if (systemFollows) {
            core::writeFileReplacing(first, "new");
            EXPECT_EQ(dir.read("target"), "new");
        } else {
            try {
                core::writeFileReplacing(first, "new");
                ADD_FAILURE() << links << " links";
            } catch (const core::EInOutError& e) {
                EXPECT_EQ(e.errorCode, ELOOP);
            }
            EXPECT_EQ(dir.read("target"), "old");
        }
    }
}

// Opening a FIFO for writing without blocking fails with ENXIO when nobody reads it, and each
// helper is expected to fail at once in that way or by raising. Each helper runs in a child
// process. Afterwards the pipe must still be a FIFO, not replaced by a regular file.
TEST(StoredFiles, APipeIsNeverWaitedOn)
{
    Folder dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0666), 0);
    ASSERT_EQ(::symlink(dir.file("pipe").c_str(), dir.file("link").c_str()), 0);
    for (const char* name : {"pipe", "link"}) {
        const std::string path = dir.file(name);
        // Nobody reads the pipe: writing it fails at once instead of waiting for a reader.
        EXPECT_EQ(inChild([&] { core::writeFileReplacing(path, "x"); return 0; }, false), failedWith(ENXIO)) << name;
        EXPECT_EQ(inChild([&] { core::checkWritable(path); return 0; }, false), failedWith(ENXIO)) << name;
        // Nobody writes it: reading refuses it at once.
        EXPECT_EQ(inChild([&] {
            try {
                core::readWholeFile(path);
            } catch (const core::EFOpenError&) {
                return 7;
            }
            return 0;
        }, false), 7) << name;
        EXPECT_EQ(inChild([&] { core::ProgressFileReader reader(path); return 0; }, false), failedWith(EINVAL)) << name;
    }
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The open error carries the path in its message. fileExists is false both for a missing name and
// for a folder.
TEST(ReadWholeFile, RaisesOpenErrorWithThePath)
{
    Folder dir;
    try {
        core::readWholeFile(dir.file("none"));
        FAIL();
    } catch (const core::EFOpenError& e) {
        EXPECT_EQ(e.message(), "Cannot open file " + dir.file("none"));
    }
    EXPECT_FALSE(core::fileExists(dir.file("none")));
    ::mkdir(dir.file("d").c_str(), 0755);
    EXPECT_FALSE(core::fileExists(dir.file("d")));
}

} // namespace

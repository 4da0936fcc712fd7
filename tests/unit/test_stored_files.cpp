#include "core/Errors.h"
#include "core/StoredFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

TEST(ProgressFormat, FourLinesWithCrLf)
{
    EXPECT_EQ(core::formatProgressFile("http://x", 0, false, 8), "http://x\r\n-1\r\nqcno\r\n8\r\n");
    EXPECT_EQ(core::formatProgressFile("", 11, true, 1000), "\r\n10\r\nqcyes\r\n1000\r\n");
    EXPECT_EQ(core::formatProgressFile("e", -5, false, 1), "e\r\n-6\r\nqcno\r\n1\r\n");
    EXPECT_EQ(core::formatProgressFile("e", INT32_MIN, false, 1), "e\r\n-2147483649\r\nqcno\r\n1\r\n");
}

TEST(IoErrorText, MapsErrnoToTheUsersTexts)
{
    EXPECT_EQ(core::ioErrorText(EACCES), "File access denied");
    EXPECT_EQ(core::ioErrorText(EPERM), "File access denied");
    EXPECT_EQ(core::ioErrorText(EROFS), "File access denied");
    EXPECT_EQ(core::ioErrorText(ENOSPC), "Disk full");
    EXPECT_EQ(core::ioErrorText(EISDIR), "I/O error 21");
}

TEST(WriteReplacing, CreatesAndReplacesWholeFiles)
{
    Folder dir;
    core::writeFileReplacing(dir.file("f"), "first");
    EXPECT_EQ(dir.read("f"), "first");
    core::writeFileReplacing(dir.file("f"), "");
    EXPECT_EQ(dir.read("f"), "");
    EXPECT_EQ(dir.entries(), 1);
}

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

TEST(WriteReplacing, UnwritablePlacesRaise)
{
    Folder dir;
    dir.write("plain", "x");
    ::mkdir(dir.file("folder").c_str(), 0755);
    EXPECT_THROW(core::writeFileReplacing(dir.file("folder"), "y"), core::EInOutError);
    EXPECT_THROW(core::writeFileReplacing(dir.file("plain") + "/f", "y"), core::EInOutError);
    EXPECT_EQ(dir.read("plain"), "x");
}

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

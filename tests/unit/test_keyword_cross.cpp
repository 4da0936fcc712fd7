/*
 * Tests the keyword crossing. MemoLines splits a text into lines; crossKeywords joins every
 * category line with every marker line by one space; joinLines ends every line with the given
 * break; saveKeywordListFile writes bytes to one path and reports failure under a second, shown
 * name. The file tests each get a fresh temporary folder. They check the create error and that a
 * short write leaves the old file as it was.
 */
#include "core/Errors.h"
#include "core/KeywordCross.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// Builds both memos from plain texts, so each case can state its inputs as literals.
Lines cross(const char* categories, const char* markers)
{
    return core::crossKeywords(core::MemoLines(categories), core::MemoLines(markers));
}

TEST(MemoLines, CountsAndReadsLinesAsAMemoDoes)
{
    struct Case {
        const char* text;
        Lines lines;
    };
    // A final LF or CRLF adds no line, but each further break adds an empty one, so "\n\n" is two
    // empty lines, not three. A CR without an LF after it stays in the line's text.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {" a \n\tb ", {" a ", "\tb "}},
        {"a\rb\n", {"a\rb"}}, // a lone CR is no line break
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::MemoLines(c.text).lines(), c.lines) << "'" << c.text << "'";
}

TEST(CrossKeywords, JoinsEveryCategoryWithEveryMarkerInOrder)
{
    struct Case {
        const char* name;
        const char* categories;
        const char* markers;
        Lines expected;
    };
    // The result has categories times markers lines, category-major: "A\nB" with "x\ny" gives A x,
    // A y, B x, B y. Each line is category, one space, marker, with nothing trimmed, so an empty
    // side still leaves the space ("A " and " x").
    const Case cases[] = {
        {"design contents", "广州 服装\n广州 服饰\n广州 制衣\n广州 时装", "手机：",
         {"广州 服装 手机：", "广州 服饰 手机：", "广州 制衣 手机：", "广州 时装 手机："}},
        {"markers run fastest", "A\nB", "x\ny", {"A x", "A y", "B x", "B y"}},
        {"no categories", "", "x\ny", {}},
        {"no markers", "A\nB", "", {}},
        {"final line breaks add nothing", "A\nB\n", "x\r\n", {"A x", "B x"}},
        {"blanks at the ends stay", "A \n B", "x \n y", {"A  x ", "A   y", " B x ", " B  y"}},
        {"empty category line", "A\n\nB", "x", {"A x", " x", "B x"}},
        {"empty marker line", "A", "x\n\ny", {"A x", "A ", "A y"}},
        {"a lone line break is one empty line", "\n", "\n", {" "}},
        {"repeats are kept", "A\nA", "x\nx", {"A x", "A x", "A x", "A x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cross(c.categories, c.markers), c.expected) << c.name;
}

// Unlike MemoLines' reading, a final break is always written, so a single empty line becomes just
// the break.
TEST(JoinLines, PutsABreakAfterEveryLineTheLastIncluded)
{
    EXPECT_EQ(core::joinLines({}, "\r\n"), "");
    EXPECT_EQ(core::joinLines({""}, "\r\n"), "\r\n");
    EXPECT_EQ(core::joinLines({"A x", "B x"}, "\r\n"), "A x\r\nB x\r\n");
    EXPECT_EQ(core::joinLines({"A x", "B x"}, "\n"), "A x\nB x\n");
}

// A temporary folder of plain POSIX calls, for the file tests.
class KeywordListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so tmpl must be a writable array; dir_ then keeps
        // the created path.
        char tmpl[] = "/tmp/keyword_list_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // Removes the folder through the shell, together with everything the test wrote into it.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next call.
    static void write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string dir_;
};

TEST_F(KeywordListFile, WritesTheBytesAndReplacesAnOldFile)
{
    const std::string path = file("list.txt");
    write(path, "an older and much longer content\r\n");
    // The first argument is the path written and the second is the name used in messages. Saving
    // over the longer file must shorten it, and an empty content must leave a zero-byte file.
    core::saveKeywordListFile(path, path, "A x\r\nB x\r\n");
    EXPECT_EQ(read(path), "A x\r\nB x\r\n");
    core::saveKeywordListFile(path, path, "");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(KeywordListFile, ReportsAFileThatCannotBeCreatedByItsName)
{
    ::mkdir(file("folder.txt").c_str(), 0755);
    write(file("plain"), "x");
    // A directory at the path, a path whose parent is a regular file, and a path under a missing
    // folder must each fail when the file is created.
    const std::string paths[] = {file("folder.txt"), file("plain/list.txt"), file("missing/list.txt")};
    for (const auto& path : paths) {
        try {
            // A shown name that differs from the path proves the message quotes the second
            // argument.
            core::saveKeywordListFile(path, "shown " + path, "A x\r\n");
            ADD_FAILURE() << "saved " << path;
        } catch (const core::EFCreateError& e) {
            EXPECT_EQ(e.message(), "Cannot create file shown " + path);
        }
    }
}

TEST_F(KeywordListFile, AShortWriteIsAWriteErrorAndKeepsTheOldFile)
{
    const std::string path = file("list.txt");
    write(path, "old\r\n");
    // A file size limit makes the disk take only part of the content.
    struct rlimit saved;
    // With RLIMIT_FSIZE at 16 bytes, a 4096-byte write stops short. SIGXFSZ is ignored so the
    // process is not killed and the write reports failure instead.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        // The read at the end requires that this failed save leaves "old\r\n" in place.
        core::saveKeywordListFile(path, path, std::string(4096, 'x'));
    } catch (const core::EWriteError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = std::string("other error: ") + e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(read(path), "old\r\n");
}

} // namespace

/*
 * Tests the number list merge. splitLines reads lines ended by CRLF, a lone CR or a lone LF.
 * sortedDistinctLines drops lines that are equal with case folded and orders the rest by a
 * LocaleCompare. mergeNumberListFiles reads the input files in turn, sorts and writes the result
 * with CRLF ends. LocaleCompare is checked against QCollator in several locales, including the
 * shortcut that orders lines of digits by their bytes. Inputs are code page 936 bytes made by
 * utf8ToCp936, and referenceSet serves as the oracle for random mixes.
 */
#include "core/Cp936.h"
#include "core/Errors.h"
#include "core/LocaleCompare.h"
#include "core/NumberListMerge.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts a UTF-8 literal into the code page 936 bytes the merge reads, so cases can be written
// readably.
std::string gbk(const char* utf8) { return core::utf8ToCp936(utf8); }

// Reduces a comparison result to -1, 0 or 1, since only its sign is meaningful.
int sign(int v) { return (v > 0) - (v < 0); }

// Locales whose collation the merge must follow; "C" is what a bare system gives.
const char* const Locales[] = {"C", "en_US", "zh_CN", "de_DE", "sv_SE", "ja_JP", "ar_EG", "ru_RU"};

// Each Folder owns a QTemporaryDir that is removed when the Folder is destroyed, so every case
// starts with an empty folder.
class Folder {
public:
    std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    // Returns the full path, so a written file can be passed straight to the merge.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    std::string read(const std::string& name) const { return readPath(path(name)); }
    static std::string readPath(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    QTemporaryDir dir_;
};

// The sorted line set as plainly as it can be said, with a collator of its own: lines are
// the same line when equal with letter case folded; the first read of them stays. The
// rest stand in the locale's case-blind order, ties broken by the folded code units.
std::vector<std::string> referenceSet(const std::vector<std::string_view>& lines, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The empty text goes before every other text and ties only with itself. Otherwise the
    // collator decides, and texts it calls equal fall back to their case-folded code units, so no
    // two kept lines tie.
    auto before = [&](const QString& a, const QString& b) {
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() && !b.isEmpty();
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a.toCaseFolded() < b.toCaseFolded();
    };
    std::vector<std::pair<QString, std::string>> set;
    for (auto line : lines) {
        const QString text = core::cp936ToText(line);
        // Compares against every kept line in a linear scan; a later spelling that folds equal is
        // skipped, so the first one read stays.
        bool seen = false;
        for (const auto& e : set)
            seen = seen || e.first.toCaseFolded() == text.toCaseFolded();
        if (seen)
            continue;
        // Inserting before the first kept line that the new one precedes keeps the set sorted
        // after every step.
        auto at = std::find_if(set.begin(), set.end(), [&](const auto& e) { return before(text, e.first); });
        // Keeps the original bytes beside the decoded text, because the expected output is the
        // bytes.
        set.insert(at, {text, std::string(line)});
    }
    std::vector<std::string> out;
    for (auto& e : set)
        out.push_back(e.second);
    return out;
}

// Copies the views into owned strings, so gtest can compare and print them.
std::vector<std::string> strings(const std::vector<std::string_view>& views)
{
    return {views.begin(), views.end()};
}

} // namespace

TEST(LocaleCompare, DigitLinesCollateInByteOrder)
{
    // The merge orders lines of ASCII digits by their bytes; this holds only if every
    // collation agrees. Checked against QCollator itself on prefixes and near neighbours.
    std::mt19937 rng(7);
    // Hand-picked lines: prefixes of one another, numbers close in length, and long runs, which
    // are the places a collation could stray from byte order.
    std::vector<std::string> digits = {"", "0", "00", "1", "10", "13", "130", "1300", "139", "2", "9", "99",
                                       "13800138000", "1380013800", "138001380001", "18912345678", "0000000000000000",
                                       "99999999999999999999"};
    for (int i = 0; i < 300; ++i) {
        // Random digit strings of 1 to 20 digits. The prefix pushed after each has 0 to length-1
        // digits, so the empty line comes up too.
        std::string s(1 + rng() % 20, '0');
        for (auto& c : s)
            c = char('0' + rng() % 10);
        digits.push_back(s);
        digits.push_back(s.substr(0, rng() % s.size())); // a prefix of it
    }
    // The empty name stands for QLocale(), the system default, tested alongside the named locales.
    for (const char* name : {"", "C", "en_US", "zh_CN", "de_DE", "sv_SE", "ja_JP", "ar_EG", "ru_RU"}) {
        QLocale locale = *name ? QLocale(QString::fromLatin1(name)) : QLocale();
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        core::LocaleCompare order(locale);
        EXPECT_TRUE(order.digitsInByteOrder()) << name;
        for (size_t i = 0; i < digits.size(); ++i)
            for (size_t j = i; j < digits.size(); j += 1 + j % 7) {
                QString a = QString::fromLatin1(digits[i]), b = QString::fromLatin1(digits[j]);
                int bytes = sign(digits[i].compare(digits[j]));
                ASSERT_EQ(sign(collator.compare(a, b)), bytes) << name << ' ' << digits[i] << " vs " << digits[j];
                ASSERT_EQ(sign(order.compare(a, b)), bytes) << name << ' ' << digits[i] << " vs " << digits[j];
                // Sort keys are compared only when the LocaleCompare provides them, and empty
                // texts are left out of this key check.
                if (order.hasSortKeys() && !a.isEmpty() && !b.isEmpty()) {
                    ASSERT_EQ(sign(order.sortKey(a).compare(order.sortKey(b))), bytes) << name;
                }
            }
    }
}

TEST(LocaleCompare, IgnoresCaseAndPutsTheEmptyTextFirst)
{
    for (const char* name : Locales) {
        core::LocaleCompare order{QLocale(QString::fromLatin1(name))};
        EXPECT_EQ(order.compare(u"abc", u"ABC"), 0) << name;
        EXPECT_EQ(order.compare(u"Zebra", u"zEBRA"), 0) << name;
        EXPECT_LT(order.compare(u"abc", u"ABD"), 0) << name;
        EXPECT_GT(order.compare(u"B", u"a"), 0) << name;
        EXPECT_EQ(order.compare(u"", u""), 0) << name;
        // A space, a control character, a soft hyphen and a CJK character are texts a collation
        // might weigh lightly, yet each must still sort after the empty text.
        for (const char16_t* other : {u"0", u" ", u"\u0001", u"\u00AD", u"a", u"张"}) {
            EXPECT_LT(order.compare(u"", other), 0) << name;
            EXPECT_GT(order.compare(other, u""), 0) << name;
        }
    }
}

TEST(LocaleCompare, SortKeysOrderAsCompareDoes)
{
    const QStringList texts = {"a", "A", "b", "ab", "aB", "13800138000", "１３８００１３８０００", "张三", "李四", "手机:",
                               "_x", "x_", " 1", "1 ", "Ä", "ä", "z", "ß", "ss", "\u0001a"};
    for (const char* name : Locales) {
        core::LocaleCompare order{QLocale(QString::fromLatin1(name))};
        // Locales whose LocaleCompare has no sort keys are skipped.
        if (!order.hasSortKeys())
            continue;
        for (const QString& a : texts)
            for (const QString& b : texts)
                EXPECT_EQ(sign(order.sortKey(a).compare(order.sortKey(b))), sign(order.compare(a, b)))
                    << name << ' ' << a.toStdString() << " vs " << b.toStdString();
    }
}

TEST(NumberListLines, EndAtCrLfLoneCrAndLoneLf)
{
    using L = std::vector<std::string>;
    // Unlike MemoLines, a lone CR ends a line too, and a NUL byte is kept as line content.
    // "\r\r\n" is a CR end and then one CRLF end, giving two empty lines.
    const std::pair<std::string, L> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"\r\r\n", {"", ""}},
        {"a\n\r", {"a", ""}},   // LF then a lone CR: two line ends, not one
        {"a\n\nb", {"a", "", "b"}},
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(strings(core::splitLines(text)), expected) << testing::PrintToString(text);
}

// numberListText writes CRLF after every row, the last included, and nothing at all for no rows.
TEST(NumberListSave, WritesEachRowWithCrLf)
{
    core::ResultRows rows;
    EXPECT_EQ(core::numberListText(rows), "");
    rows.append("13800138000");
    rows.append("15912345678");
    EXPECT_EQ(core::numberListText(rows), "13800138000\r\n15912345678\r\n");
}

// One merge case: the contents of the input files, the expected output bytes, and the expected
// count of distinct lines.
struct MergeCase {
    const char* what;
    std::vector<std::string> inputs;
    std::string output;
    size_t count;
};

TEST(NumberListMerge, JoinsSortsAndDropsRepeats)
{
    // Inputs run together as one stream, so a file without a final break joins its last line to
    // the next file's first ("222" then "333"). Lines of digits are ordered as text, so
    // "13800138000" comes before "139".
    const MergeCase cases[] = {
        {"an input without a final line break runs into the next",
         {"111\r\n222", "333\r\n444\r\n"}, "111\r\n222333\r\n444\r\n", 3},
        {"repeats within and across inputs stand once",
         {"15900000002\r\n13800000001\r\n15900000002\r\n", "13800000001\r\n18600000003\r\n"},
         "13800000001\r\n15900000002\r\n18600000003\r\n", 3},
        {"the same content twice", {"2\r\n1\r\n", "2\r\n1\r\n"}, "1\r\n2\r\n", 2},
        {"lines differing in case: the first read stays", {"Mobile\r\nmobile\r\n", "MOBILE\r\n"}, "Mobile\r\n", 1},
        {"the first read stays, upper case first", {"ABC\r\n", "abc\r\nAbc\r\n"}, "ABC\r\n", 1},
        {"an empty line sorts first", {"5\r\n\r\n3\r\n"}, "\r\n3\r\n5\r\n", 3},
        {"an empty line at the end of an input", {"7\r\n\r\n", "\r\n6"}, "\r\n6\r\n7\r\n", 3},
        {"all inputs empty", {"", ""}, "", 0},
        {"no inputs", {}, "", 0},
        {"digit lines are ordered as text",
         {"139\r\n13\r\n2\r\n1300\r\n13800138000\r\n1380013800\r\n"},
         "13\r\n1300\r\n1380013800\r\n13800138000\r\n139\r\n2\r\n", 6},
        {"digit lines longer than sixteen digits",
         {"12345678901234567\r\n1234567890123456\r\n123456789012345678\r\n12345678901234568\r\n"},
         "1234567890123456\r\n12345678901234567\r\n123456789012345678\r\n12345678901234568\r\n", 4},
        {"lone CR and lone LF end lines", {"3\r2\n1\r\n", "4\n\r"}, "\r\n1\r\n2\r\n3\r\n4\r\n", 5},
    };
    for (const auto& c : cases) {
        Folder folder;
        std::vector<std::string> inputs;
        for (size_t i = 0; i < c.inputs.size(); ++i)
            inputs.push_back(folder.write("in" + std::to_string(i) + ".txt", c.inputs[i]));
        const std::string out = folder.path("out.txt");
        // For input failures the outcome carries an exception_ptr instead of a throw; here it must
        // be empty.
        core::MergeOutcome outcome = core::mergeNumberListFiles(inputs, out, core::LocaleCompare());
        EXPECT_FALSE(outcome.error) << c.what;
        EXPECT_EQ(Folder::readPath(out), c.output) << c.what;
        EXPECT_EQ(outcome.lineCount, c.count) << c.what;
    }
}

TEST(NumberListMerge, FollowsTheLocaleOrderForMixedLines)
{
    // Digit lines take a short cut; the result must still be what inserting line by line
    // into a set ordered by the locale gives, in every locale.
    const std::vector<std::string> pool = {
        "", "13800138000", "1380013800", "13", "2", "0", gbk("１３８００１３８０００"), gbk("１３"), gbk("张三"),
        gbk("李四 手机:"), gbk("深圳 机械 手机:"), "abc", "ABC", "Abd", "a", "B", " 13800138000", "13800138000 ",
        "+8613800138000", "138-0013-8000", "_1", "1_", "\x01", "\x01" "5", "z", "Z9", "9z", gbk("Ä"), gbk("ä"),
        "123456789012345678901", "12345678901234567890", "\xFF\xFF", "\x81", "13800138000\x01", gbk("あ"),
        gbk("ア"), gbk("①"), "1", "\xFE\xFF", "a\x81", "A\x81", "a\x82"};
    // The fixed seed makes a failure repeat. A third of the 300 lines are "1", a digit from 3 to 9
    // and a number below 1000, so short digit lines with many repeats. The rest come from the pool
    // of mixed lines: empty, full-width, spaced, signed, with control bytes, and bytes that read
    // as no character.
    std::mt19937 rng(11);
    for (const char* name : Locales) {
        core::LocaleCompare order{QLocale(QString::fromLatin1(name))};
        for (int round = 0; round < 4; ++round) {
            std::vector<std::string> owned;
            for (int i = 0; i < 300; ++i) {
                if (rng() % 3 == 0) {
                    // GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for "literal" + std::string&&
                    // (GCC bugs 105329, 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                    owned.push_back("1" + std::to_string(3 + rng() % 7) + std::to_string(rng() % 1000));
#pragma GCC diagnostic pop
                } else {
                    owned.push_back(pool[rng() % pool.size()]);
                }
            }
            // The views point into owned, which must outlive both the call and the comparison.
            std::vector<std::string_view> lines(owned.begin(), owned.end());
            // The reference gets a fresh QLocale of the same name and a collator of its own, so it
            // shares no state with order.
            EXPECT_EQ(strings(core::sortedDistinctLines(lines, order)),
                      referenceSet(lines, QLocale(QString::fromLatin1(name))))
                << name << " round " << round;
        }
    }
}

TEST(NumberListMerge, KeepsLinesThatDifferInMoreThanLetterCase)
{
    // Lines the collation calls equal stay apart unless they are equal with letter case
    // folded. Written out: full-width and ASCII digits, kana, circled digits, a control
    // byte, and bytes that read as no character.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> sorted;
    };
    const std::string fullWidth = gbk("１３８００１３８０００");
    // Pairs the collation may call equal, but whose folded texts differ, stay as two lines. Only
    // case differences collapse to the first spelling: "A\xFF" folds to the earlier "a\xFF" and is
    // dropped, and full-width "ａｂ" folds onto "ＡＢ" while ASCII "AB" stays apart.
    const Case cases[] = {
        {"full-width digits", {fullWidth, "13800138000"}, {"13800138000", fullWidth}},
        {"hiragana and katakana", {gbk("ア"), gbk("あ")}, {gbk("あ"), gbk("ア")}},
        {"a circled digit", {gbk("①"), "1"}, {"1", gbk("①")}},
        {"a trailing control byte", {"13800138000\x01", "13800138000"}, {"13800138000", "13800138000\x01"}},
        {"bytes that are no character", {"a\xFF", "a\x81", "A\xFF", "a\xFE"}, {"a\x81", "a\xFE", "a\xFF"}},
        {"letter case alone still makes one line", {"Mobile", "MOBILE", "mobile"}, {"Mobile"}},
        {"full-width letters fold too", {gbk("ＡＢ"), gbk("ａｂ"), "AB"}, {"AB", gbk("ＡＢ")}},
    };
    // Two locales only, one with a Latin collation and one with a Chinese one.
    for (const char* name : {"en_US", "zh_CN"}) {
        core::LocaleCompare order{QLocale(QString::fromLatin1(name))};
        for (const auto& c : cases) {
            std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
            EXPECT_EQ(strings(core::sortedDistinctLines(lines, order)), c.sorted) << name << ": " << c.what;
        }
    }
}

TEST(NumberListMerge, OutputAmongTheInputsKeepsItsOldLines)
{
    Folder folder;
    const std::string out = folder.write("out.txt", "13900000009\r\n13800000001");
    const std::string a = folder.write("a.txt", "15000000005\r\n13800000001\r\n");
    // The output is also an input. Its old lines, including a last one without a break, must be
    // read before it is replaced, and the count is of distinct lines.
    core::MergeOutcome outcome = core::mergeNumberListFiles({a, out}, out, core::LocaleCompare());
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(folder.read("out.txt"), "13800000001\r\n13900000009\r\n15000000005\r\n");
    EXPECT_EQ(outcome.lineCount, 3u);
    // Read twice, it still gives each line once.
    outcome = core::mergeNumberListFiles({out, out}, out, core::LocaleCompare());
    EXPECT_EQ(folder.read("out.txt"), "13800000001\r\n13900000009\r\n15000000005\r\n");
}

TEST(NumberListMerge, AnInputThatCannotBeOpenedStopsTheJoiningAfterWritingTheLinesBeforeIt)
{
    Folder folder;
    const std::string a = folder.write("a.txt", "3\r\n1\r\n3\r\n");
    const std::string b = folder.write("b.txt", "2\r\n");
    const std::string after = folder.write("after.txt", "0\r\n");
    ::mkdir(folder.path("folder.txt").c_str(), 0755);
    // A pipe nobody writes would keep a blocking open waiting for ever.
    ::mkfifo(folder.path("pipe.txt").c_str(), 0644);
    ::symlink(folder.path("pipe.txt").c_str(), folder.path("pipe-link.txt").c_str());
    // A missing file, a directory, an endless device, a FIFO with no writer and a link to that
    // FIFO: each must fail at open rather than block or read for ever.
    const std::string cases[] = {folder.path("gone.txt"), folder.path("folder.txt"), "/dev/zero",
                                 folder.path("pipe.txt"), folder.path("pipe-link.txt")};
    for (const std::string& bad : cases) {
        const std::string out = folder.write("out.txt", "old\r\n");
        // The bad input sits third. The lines of a and b are merged and written, after.txt is
        // never read, and the open error comes back in outcome.error instead of being thrown.
        core::MergeOutcome outcome = core::mergeNumberListFiles({a, b, bad, after}, out, core::LocaleCompare());
        EXPECT_EQ(folder.read("out.txt"), "1\r\n2\r\n3\r\n") << bad;
        EXPECT_EQ(outcome.lineCount, 3u) << bad;
        ASSERT_TRUE(outcome.error) << bad;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const core::EFOpenError& e) {
            EXPECT_EQ(e.message(), "Cannot open file " + bad);
        }
    }
    // The first input missing: an empty output.
    core::MergeOutcome outcome =
        core::mergeNumberListFiles({folder.path("gone.txt"), a}, folder.path("new.txt"), core::LocaleCompare());
    // When the first input fails, the output is still created, empty, and the count is zero.
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(outcome.lineCount, 0u);
    EXPECT_TRUE(folder.read("new.txt").empty());
    EXPECT_EQ(::access(folder.path("new.txt").c_str(), F_OK), 0);
}

TEST(NumberListMerge, AnOutputThatCannotBeCreatedStopsBeforeAnyInput)
{
    Folder folder;
    const std::string plain = folder.write("plain.txt", "keep\r\n");
    ::mkdir(folder.path("folder.txt").c_str(), 0755);
    // A directory, a path under a regular file, and a path under a missing folder.
    const std::string outputs[] = {folder.path("folder.txt"), plain + "/out.txt", folder.path("none/out.txt")};
    for (const std::string& out : outputs) {
        try {
            // A missing input would fail too; the output's error comes first.
            core::mergeNumberListFiles({plain, folder.path("gone.txt")}, out, core::LocaleCompare());
            ADD_FAILURE() << "merged into " << out;
        } catch (const core::EFCreateError& e) {
            EXPECT_EQ(e.message(), "Cannot create file " + out);
        }
        try {
            core::writeNumberListFile(out, "1\r\n");
            ADD_FAILURE() << "saved to " << out;
        } catch (const core::EFCreateError& e) {
            EXPECT_EQ(e.message(), "Cannot create file " + out);
        }
    }
    // The failed attempts leave the plain file and the folder unchanged.
    EXPECT_EQ(folder.read("plain.txt"), "keep\r\n");
    struct stat st;
    ASSERT_EQ(::stat(folder.path("folder.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No temporary file is left behind.
    EXPECT_EQ(::access(folder.path("none").c_str(), F_OK), -1);
}

TEST(NumberListMerge, AFailingRewriteReportsTheErrorAndLeavesTheDeviceADevice)
{
    Folder folder;
    const std::string a = folder.write("a.txt", "1\r\n");
    try {
        // Writing the result to /dev/full throws EInOutError with "Disk full"; the stat after it
        // requires that the device was written in place, not replaced by a file.
        core::mergeNumberListFiles({a}, "/dev/full", core::LocaleCompare());
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const core::EInOutError& e) {
        EXPECT_EQ(e.message(), "Disk full");
    }
    struct stat st;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)); // written into, never replaced by a file

    // An empty result writes nothing, so even /dev/full takes it.
    EXPECT_EQ(core::mergeNumberListFiles({}, "/dev/full", core::LocaleCompare()).lineCount, 0u);
    EXPECT_EQ(core::mergeNumberListFiles({a}, "/dev/null", core::LocaleCompare()).lineCount, 1u);
}

TEST(NumberListSave, ReplacesTheOldFileAndFollowsALink)
{
    Folder folder;
    const std::string target = folder.write("target.txt", "old line\r\nold line 2\r\n");
    ::chmod(target.c_str(), 0600);
    ASSERT_EQ(::symlink(target.c_str(), folder.path("link.txt").c_str()), 0);
    // Saving through a link writes the link's target. The link must stay a link, and the target
    // must keep its 0600 mode.
    core::writeNumberListFile(folder.path("link.txt"), "1\r\n");
    EXPECT_EQ(folder.read("target.txt"), "1\r\n");
    struct stat st;
    ASSERT_EQ(::lstat(folder.path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    try {
        // writeNumberListFile reports the full device with the same EInOutError message as the
        // merge.
        core::writeNumberListFile("/dev/full", "1\r\n");
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const core::EInOutError& e) {
        EXPECT_EQ(e.message(), "Disk full");
    }
}

#include "core/NumberListMerge.h"

#include "core/Cp936.h"
#include "core/Errors.h"
#include "core/StoredFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include <QSet>

namespace core {

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 12 + 1);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        lines.emplace_back(p, static_cast<size_t>(q - p));
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n')
            ++q;
        p = q + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string_view>& lines)
{
    size_t size = 0;
    for (auto line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (auto line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string numberListText(const ResultRows& rows)
{
    std::vector<std::string_view> lines;
    lines.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        lines.push_back(rows.at(i));
    return joinLines(lines);
}

namespace {


bool isDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Up to 16 digits as one number whose order is the digits' byte order: a nibble per digit
// (digit + 1), the unused tail zero, so a prefix sorts before its extensions.
constexpr size_t PackedDigits = 16;

uint64_t packDigits(std::string_view s)
{
    uint64_t key = 0;
    for (size_t i = 0; i < PackedDigits; ++i) {
        key <<= 4;
        if (i < s.size())
            key |= static_cast<uint64_t>(s[i] - '0' + 1);
    }
    return key;
}

struct Packed {
    uint64_t key;
    uint32_t index; // into the lines
};

// Stable LSD radix sort by key, a byte at a time; bytes that are the same everywhere are skipped.
void radixSort(std::vector<Packed>& items)
{
    std::vector<Packed> buffer(items.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> count{};
        for (const auto& item : items)
            ++count[((item.key >> shift) & 0xFF) + 1];
        if (std::any_of(count.begin() + 1, count.end(), [&](size_t c) { return c == items.size(); }))
            continue;
        for (size_t i = 1; i < count.size(); ++i)
            count[i] += count[i - 1];
        for (const auto& item : items)
            buffer[count[(item.key >> shift) & 0xFF]++] = item;
        items.swap(buffer);
    }
}

// Distinct lines of ASCII digits in byte order (the collator's order for them), as
// positions of their first occurrence in lines.
std::vector<uint32_t> sortDigitLines(const std::vector<std::string_view>& lines, std::vector<Packed> packed,
                                     std::vector<uint32_t> longer)
{
    radixSort(packed);
    std::vector<uint32_t> shortSorted;
    shortSorted.reserve(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        if (i == 0 || packed[i].key != packed[i - 1].key)
            shortSorted.push_back(packed[i].index);
    if (longer.empty())
        return shortSorted;

    auto byBytes = [&](uint32_t a, uint32_t b) { return lines[a] < lines[b]; };
    std::stable_sort(longer.begin(), longer.end(), byBytes);
    longer.erase(std::unique(longer.begin(), longer.end(), [&](uint32_t a, uint32_t b) { return lines[a] == lines[b]; }),
                 longer.end());
    std::vector<uint32_t> sorted;
    sorted.reserve(shortSorted.size() + longer.size());
    std::merge(shortSorted.begin(), shortSorted.end(), longer.begin(), longer.end(), std::back_inserter(sorted), byBytes);
    return sorted;
}

QString toText(std::string_view line)
{
    bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return cp936ToText(line);
}

struct TextEntry {
    std::string_view line;
    QString text;
    QString folded; // the text with letter case folded: equal only for the same line
};

// Of texts the collation calls equal, those that are not the same line are ordered by
// their folded code units, so every distinct line keeps a fixed place.
bool tieBefore(const QString& aFolded, const QString& bFolded) { return aFolded < bFolded; }

// Distinct lines in the collator's order; of lines equal but for letter case the first
// read stays.
std::vector<TextEntry> sortOtherLines(const std::vector<std::string_view>& entries, const LocaleCompare& order)
{
    std::vector<TextEntry> items;
    items.reserve(entries.size());
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(entries.size()));
    // entries are in reading order, so the first of a case-folded line is the one kept.
    for (std::string_view line : entries) {
        QString text = toText(line);
        QString folded = text.toCaseFolded();
        const qsizetype before = seen.size();
        seen.insert(folded);
        if (seen.size() != before)
            items.push_back({line, std::move(text), std::move(folded)});
    }

    std::vector<uint32_t> byOrder(items.size());
    for (uint32_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    if (order.hasSortKeys()) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(items.size());
        for (const auto& item : items)
            keys.push_back(order.sortKey(item.text));
        std::sort(byOrder.begin(), byOrder.end(), [&](uint32_t a, uint32_t b) {
            int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : tieBefore(items[a].folded, items[b].folded);
        });
    } else {
        std::sort(byOrder.begin(), byOrder.end(), [&](uint32_t a, uint32_t b) {
            int c = order.compare(items[a].text, items[b].text);
            return c != 0 ? c < 0 : tieBefore(items[a].folded, items[b].folded);
        });
    }
    std::vector<TextEntry> sorted;
    sorted.reserve(items.size());
    for (uint32_t i : byOrder)
        sorted.push_back(std::move(items[i]));
    return sorted;
}

// Merges the two sorted runs into out. A digit line is never the same line as another
// one, so both runs' lines all stay. The digit run is usually long and the other short,
// so each other line finds its place by galloping instead of walking.
void mergeRuns(const std::vector<std::string_view>& lines, const std::vector<uint32_t>& digits,
               const std::vector<TextEntry>& others, const LocaleCompare& order, std::vector<std::string_view>& out)
{
    out.reserve(out.size() + digits.size() + others.size());
    auto before = [&](size_t i, const TextEntry& other) {
        const std::string_view line = lines[digits[i]];
        const QString digitText = QString::fromLatin1(line.data(), qsizetype(line.size()));
        const int c = order.compare(digitText, other.text);
        return c != 0 ? c < 0 : tieBefore(digitText, other.folded);
    };

    size_t i = 0;
    for (const auto& other : others) {
        // Find the first digit line not before this one: gallop, then halve.
        size_t lo = i;
        size_t step = 1;
        size_t hi = i;
        while (hi < digits.size() && before(hi, other)) {
            lo = hi + 1;
            hi = i + step;
            step *= 2;
        }
        hi = std::min(hi, digits.size());
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (before(mid, other))
                lo = mid + 1;
            else
                hi = mid;
        }
        for (; i < lo; ++i)
            out.push_back(lines[digits[i]]);
        out.push_back(other.line);
    }
    for (; i < digits.size(); ++i)
        out.push_back(lines[digits[i]]);
}

} // namespace

std::vector<std::string_view> sortedDistinctLines(const std::vector<std::string_view>& lines,
                                                  const LocaleCompare& order)
{
    bool hasEmpty = false;
    std::vector<Packed> packed;
    std::vector<uint32_t> longDigits;
    std::vector<std::string_view> others;
    std::unordered_set<std::string_view> seenOthers;
    const bool digitsFast = order.digitsInByteOrder();
    packed.reserve(lines.size());

    for (uint32_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) {
            hasEmpty = true;
        } else if (digitsFast && isDigits(line)) {
            if (line.size() <= PackedDigits)
                packed.push_back({packDigits(line), i});
            else
                longDigits.push_back(i);
        } else if (seenOthers.insert(line).second) {
            others.push_back(line);
        }
    }

    const std::vector<uint32_t> digits = sortDigitLines(lines, std::move(packed), std::move(longDigits));
    std::vector<TextEntry> sortedOthers = sortOtherLines(others, order);

    std::vector<std::string_view> result;
    // An empty line sorts before every other line and equals only another empty line.
    if (hasEmpty)
        result.emplace_back();
    mergeRuns(lines, digits, sortedOthers, order, result);
    return result;
}

void checkCreatable(const std::string& path)
{
    try {
        checkWritable(path);
    } catch (const EInOutError&) {
        throw createError(path);
    }
}

void writeNumberListFile(const std::string& path, const std::string& content)
{
    checkCreatable(path);
    writeFileReplacing(path, content);
}

namespace {

// Appends the whole of an ordinary file; on failure nothing of it is appended.
void appendFile(const std::string& path, std::string& joined)
{
    // A folder, a device or a pipe is no number list: it is refused before it is opened,
    // since opening a pipe waits for a writer and a device may never end. The open itself
    // does not wait either, should the name change meanwhile.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw openError(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw openError(path);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw openError(path);
    }
    const size_t start = joined.size();
    size_t end = start;
    // Read straight into the joined text. The size is a hint (the file may change
    // meanwhile); one spare byte lets the end show without growing the text.
    size_t want = end + static_cast<size_t>(st.st_size) + 1;
    for (;;) {
        if (want > joined.size()) {
            if (want > joined.capacity())
                joined.reserve(std::max(want, joined.capacity() * 2));
            joined.resize(want);
        }
        ssize_t n = ::read(fd, joined.data() + end, joined.size() - end);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            joined.resize(start);
            throw EReadError();
        }
        if (n == 0)
            break;
        end += static_cast<size_t>(n);
        if (end == joined.size())
            want = end + (1 << 16);
    }
    joined.resize(end);
    ::close(fd);
}

} // namespace

MergeOutcome mergeNumberListFiles(const std::vector<std::string>& inputs, const std::string& output,
                                  const LocaleCompare& order)
{
    checkCreatable(output);
    MergeOutcome outcome;
    std::string joined;
    size_t total = 0;
    for (const auto& input : inputs) {
        struct stat st;
        if (::stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<size_t>(st.st_size);
    }
    joined.reserve(total + 1);
    for (const auto& input : inputs) {
        try {
            appendFile(input, joined);
        } catch (...) {
            outcome.error = std::current_exception();
            break;
        }
    }
    const std::vector<std::string_view> sorted = sortedDistinctLines(splitLines(joined), order);
    writeNumberListFile(output, joinLines(sorted));
    outcome.lineCount = sorted.size();
    return outcome;
}

} // namespace core

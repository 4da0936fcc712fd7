/*
 * Splits memo text into lines, pairs each category line with each marker line into keywords, joins
 * them with a chosen line break, and saves the result through writeFileReplacing, turning its I/O
 * errors into a write or create error.
 */
#include "core/KeywordCross.h"

#include "core/Errors.h"
#include "core/StoredFiles.h"

#include <cerrno>

namespace core {

MemoLines::MemoLines(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            lines_.emplace_back(text.substr(pos));
            break;
        }
        size_t end = lf;
        // "\n" and "\r\n" both end a line; text ending in a break gives no empty last line.
        if (end > pos && text[end - 1] == '\r')
            --end;
        lines_.emplace_back(text.substr(pos, end - pos));
        pos = lf + 1;
    }
}

std::vector<std::string> crossKeywords(const MemoLines& categories, const MemoLines& markers)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(categories.count()) * static_cast<size_t>(markers.count()));
    for (int i = 0; i < categories.count(); ++i)
        for (int j = 0; j < markers.count(); ++j)
            out.push_back(categories[i] + " " + markers[j]);
    return out;
}

std::string joinLines(const std::vector<std::string>& lines, std::string_view lineBreak)
{
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + lineBreak.size();
    std::string out;
    out.reserve(size);
    for (const auto& line : lines) {
        out += line;
        // The break follows every line, the last too: "a", "b" with "\n" give "a\nb\n".
        out += lineBreak;
    }
    return out;
}

void saveKeywordListFile(const std::string& path, const std::string& displayPath, const std::string& content)
{
    try {
        writeFileReplacing(path, content);
    } catch (const EInOutError& e) {
        // Running out of room is a short write; anything else stopped the file being made.
        switch (e.errorCode) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
            throw EWriteError();
        default:
            throw createError(displayPath);
        }
    }
}

} // namespace core

#pragma once
// Lines of a memo as the windows read them (the keyword list, the page text, the
// builder's memos), and the keyword list builder's rules: the cross product of category
// phrases and number markers, and the keyword list file.
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A memo's text read as its lines. Breaks are LF or CR LF; the empty line after a final
// break is no line, every other empty line is; nothing is trimmed. Works on UTF-8 and on
// code page 936 bytes alike (neither has CR, LF or blank inside a character).
class MemoLines {
public:
    explicit MemoLines(std::string_view text);
    int count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// Every category joined with every marker by one blank: all markers of the first
// category first, then those of the second, and so on.
std::vector<std::string> crossKeywords(const MemoLines& categories, const MemoLines& markers);

// The lines as a memo's text, each followed by the line break given.
std::string joinLines(const std::vector<std::string>& lines, std::string_view lineBreak);

// Writes a keyword list file, replacing an existing one without ever losing it.
// Raises EFCreateError "Cannot create file <displayPath>" when the file cannot be
// created and EWriteError when the disk takes less than the whole content.
void saveKeywordListFile(const std::string& path, const std::string& displayPath, const std::string& content);

} // namespace core

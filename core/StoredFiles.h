#pragma once
// The two small files beside the program that carry the user's work between runs:
// the keyword store (the keyword list's text) and the progress file (four lines).
// Both are code page 936 text with CR LF line ends.
#include <cstdint>
#include <optional>
#include <string>

namespace core {

inline constexpr const char* KeywordStoreFileName = "daruzizovavev.ini";
inline constexpr const char* ProgressFileName = "vaxophonescan.ini";

// Makes every CR LF, lone CR and lone LF one CR LF.
std::string normalizeLineEnds(const std::string& text);

// True when path names an existing regular file (not a folder).
bool fileExists(const std::string& path);

// True when path names an existing regular file that must not be written: it has no
// write permission bit (read-only, which holds also for root) or access() refuses writing.
bool isReadOnlyFile(const std::string& path);

// Reads a whole file; raises EFOpenError "Cannot open file %s" when it cannot be opened.
std::string readWholeFile(const std::string& path);

// Replaces path with content: written to a temporary file in the same folder, flushed to
// disk and renamed over the old file, so a failed write leaves the old file whole. A
// read-only file is not replaced. Raises EInOutError with the system error's text.
void writeFileReplacing(const std::string& path, const std::string& content);

// The progress file's lines as the program applies them. Reading stops at the first line
// that fails; the fields before it are set, the rest stay empty.
struct ProgressRecord {
    std::string engineText;        // line 1, code page 936 bytes, as read
    int32_t keywordLine = 0;       // line 2: the stored KeywordIndex - 1
    bool dedupe = false;           // line 3 == "qcyes"
    int32_t speed = 8;             // line 4 brought into 1..1000
};

// A text reader over the progress file: lines end at CR LF or lone LF (a lone CR stays in
// the line), and reading past the end gives an empty line.
class ProgressFileReader {
public:
    // Raises EInOutError when the file cannot be opened.
    explicit ProgressFileReader(const std::string& path);
    std::string readLine();

private:
    std::string content_;
    size_t pos_ = 0;
};

// Formats the four lines, each followed by CR LF.
std::string formatProgressFile(const std::string& engineText, int32_t keywordIndex, bool dedupe, int32_t speed);

int32_t clampSpeed(int32_t value);

} // namespace core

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

// Reads a whole regular file; raises EFOpenError "Cannot open file %s" when it cannot be
// opened or is no regular file (a pipe or a device is never waited on).
std::string readWholeFile(const std::string& path);

// Writes content as the file path, wherever a plain write would succeed, keeping what a
// plain write into the file keeps, and without ever leaving it half written where that can
// be helped. The content goes to a new file beside it, which takes the old one's owner,
// permissions, access list, extended attributes, project ID and flags, is flushed and
// renamed over the old one; the rename is made to last before the call returns. Extended
// attributes that the system's table (/etc/xattr.conf) says never to copy stay behind, as
// the system's own copy tools leave them. The new file has no name until just before the
// rename where the file system allows, and is locked while written: a write that was cut off
// leaves nothing, or a file that the next write of the same name removes, whichever way that
// write goes. New files carry a name of their own (".<name>.mobilesearch-save-" and a random
// ending): no other file is ever removed. A new file is made as a plain create makes it (the
// umask, or the folder's default access list). A symbolic link is followed (the file it names
// is replaced, the link stays); only a name that does not exist is taken for a missing file,
// any other failure to look at it is raised. A device or pipe, a file with more than one
// name, and a file the new one cannot stand in for (an owner, access list, attribute, project
// ID or flag that cannot be read or carried over, a folder where no new file can be made, a
// disk without room for a whole new file beside the old one, a name that cannot be renamed
// over) are written in place; so is a file, existing or not, beside which the new file's
// name is refused (by the disk, or by the system's path limit). In place, the room the file
// lacks is made sure of first, and all the old bytes are put back should the write fail
// partway, so a write that fails leaves the old content whole either way, but for a file
// its owner may write but not read (mode 0200), whose old bytes cannot be kept; one killed
// partway leaves what a plain write leaves. A file without write
// permission is refused, even for root. Raises EInOutError with the system error's text.
void writeFileReplacing(const std::string& path, const std::string& content);

// Raises the EInOutError writeFileReplacing(path, ...) would raise before writing a byte.
// A missing file is checked with a new file beside it, or, where that one's name is refused,
// by creating the file itself and removing it again.
void checkWritable(const std::string& path);

// The progress file's lines as the program applies them. Reading stops at the first line
// that fails; the fields before it are set, the rest stay empty.
struct ProgressRecord {
    std::string engineText;        // line 1, code page 936 bytes, as read
    int32_t keywordLine = 0;       // line 2: the stored KeywordIndex - 1
    bool dedupe = false;           // line 3 == "qcyes"
    int32_t speed = 8;             // line 4 brought into 1..1000
};

// A text reader over the progress file: lines end at CR LF or lone LF (a lone CR stays in
// the line), and reading past the end gives an empty line. Only a regular file is read.
class ProgressFileReader {
public:
    // Raises EInOutError when the file cannot be opened.
    explicit ProgressFileReader(const std::string& path);
    std::string readLine();

private:
    std::string content_;
    size_t pos_ = 0;
};

// Formats the four lines, each followed by CR LF. Line 2 is keywordIndex - 1, kept within
// the 32-bit range so that the next start can read it.
std::string formatProgressFile(const std::string& engineText, int32_t keywordIndex, bool dedupe, int32_t speed);

int32_t clampSpeed(int32_t value);

} // namespace core

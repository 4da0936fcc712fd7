#pragma once
// Number list files: the saved result list and the merge of several lists into one sorted
// file without duplicate lines. Files are code page 936 text; every line written ends
// with CR LF.
#include "core/LocaleCompare.h"
#include "core/ResultRows.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Lines of a text: CR LF, a lone CR and a lone LF each end a line; a last line without a
// line break counts too.
std::vector<std::string_view> splitLines(std::string_view text);

// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string_view>& lines);
std::string numberListText(const ResultRows& rows);

// The sorted line set: the distinct lines in the locale's ascending order. Lines equal
// but for letter case are one line, of which the first in `lines` stays, with its own
// case; lines the locale's order calls equal but that differ otherwise all stay, ordered
// among themselves by the code units of their case-folded text. Lines are code page 936.
std::vector<std::string_view> sortedDistinctLines(const std::vector<std::string_view>& lines,
                                                  const LocaleCompare& order);

// Raises EFCreateError "Cannot create file %s" when no file can be written under path.
void checkCreatable(const std::string& path);

// Writes content as the file path, as writeFileReplacing does. Raises EFCreateError when
// the file cannot be created, EInOutError when writing fails.
void writeNumberListFile(const std::string& path, const std::string& content);

struct MergeOutcome {
    size_t lineCount = 0;     // lines written to the output
    std::exception_ptr error; // the input where joining stopped; the output holds the lines before it
};

// Joins the inputs byte for byte in order (nothing between two inputs), then writes the
// sorted line set of the joined text as output. The output is read like any input when it
// is one of them, and replaced only at the end. An input that cannot be read stops the
// joining: the lines before it are still written and its error is returned. An input
// that is no regular file (a folder, device or pipe) cannot be opened. Raises (before
// reading any input) EFCreateError when the output cannot be created, and EInOutError when
// writing it fails.
MergeOutcome mergeNumberListFiles(const std::vector<std::string>& inputs, const std::string& output,
                                  const LocaleCompare& order);

} // namespace core

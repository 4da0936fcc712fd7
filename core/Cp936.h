#pragma once
// Code page 936 (GBK) text at the program's boundaries: files and the engines' addresses
// hold these bytes, widgets hold Unicode.
//
// Reading never loses a byte: a byte that does not start a character of the code page (a
// lone lead byte, a lead byte whose next byte makes no character, 0xFF) becomes a reserved
// character of its own, U+EF00 + byte, which writing turns back into that very byte. So
// text read and written again is unchanged, and two byte-different texts stay different.
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace core {

// The reserved characters U+EF80..U+EFFF stand for the bytes 0x80..0xFF that read as no
// character. The code page itself maps nothing there.
inline constexpr char16_t RawByteBase = 0xEF00;

// Unicode to code page 936; a character the code page lacks becomes "?".
std::string utf8ToCp936(std::string_view utf8);
std::string textToCp936(QStringView text);
// Code page 936 to Unicode, each byte that reads as no character kept as its reserved character.
std::string cp936ToUtf8(std::string_view cp936);
QString cp936ToText(std::string_view cp936);

} // namespace core

#pragma once
// Code page 936 (GBK) text at the program's boundaries: files and the engines' addresses
// hold these bytes, widgets hold Unicode.
#include <string>
#include <string_view>

namespace core {

// UTF-8 to code page 936; a character the code page lacks becomes "?".
std::string utf8ToCp936(std::string_view utf8);
// Code page 936 to UTF-8; a byte sequence that is not code page 936 becomes U+FFFD.
std::string cp936ToUtf8(std::string_view cp936);

} // namespace core

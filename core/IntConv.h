#pragma once
#include <cstdint>
#include <string>

namespace core {

// Whole-number conversion for numbers typed by the user or read from the progress file:
// leading blanks skipped; an optional sign and decimal digits within the signed 32-bit
// range, or up to eight hexadecimal digits behind "$", "x" or "0x". Anything else raises
// EConvertError "'%s' is not a valid integer value". The text is UTF-8.
int32_t StrToInt(const std::string& text);

} // namespace core

/*
 * Turns system error numbers and file paths into the exceptions and message texts the program
 * shows, cutting any quoted value to a bounded length first.
 */
#include "core/Errors.h"

#include <cerrno>

namespace core {

std::string ioErrorText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    case ENOSPC:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(err);
    }
}

std::string quotedValue(const std::string& value)
{
    constexpr size_t MaxCharacters = 255;
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Count lead bytes only, so a cut never splits a character.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80)
            continue;
        // The cut falls at the lead byte of a 256th character: a 300-character ASCII value keeps
        // its first 255 plus "...", and one of exactly 255 is returned whole.
        if (characters == MaxCharacters)
            return value.substr(0, i) + "...";
        ++characters;
    }
    return value;
}

EInOutError inOutError(int err) { return EInOutError(ioErrorText(err), err); }

EFOpenError openError(const std::string& path) { return EFOpenError("Cannot open file " + quotedValue(path)); }

EFCreateError createError(const std::string& path) { return EFCreateError("Cannot create file " + quotedValue(path)); }

std::string errorBoxText(const std::string& message)
{
    // "Disk full" gets "."; a text ending in "." or "!" is left as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace core

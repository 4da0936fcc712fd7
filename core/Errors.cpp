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

EInOutError inOutError(int err) { return EInOutError(ioErrorText(err), err); }

EFOpenError openError(const std::string& path) { return EFOpenError("Cannot open file " + path); }

EFCreateError createError(const std::string& path) { return EFCreateError("Cannot create file " + path); }

std::string errorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace core

#pragma once
// The error classes the program raises and reports, with the messages users see.
#include <stdexcept>
#include <string>

namespace core {

// Base of every error the program raises itself; the message is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Input/output error of text files; errorCode is the system's error number.
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, int errorCode) : Exception(message), errorCode(errorCode) {}
    int errorCode;
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// A value as error texts quote it: at most 255 characters, with "..." after a cut, so a
// huge value cannot make a message box that takes minutes to lay out. UTF-8.
std::string quotedValue(const std::string& value);

// "File access denied", "Disk full" or "I/O error %d" for an errno value.
std::string ioErrorText(int err);
EInOutError inOutError(int err);
EFOpenError openError(const std::string& path);     // "Cannot open file %s", path quoted
EFCreateError createError(const std::string& path); // "Cannot create file %s", path quoted

// The default error box's text: "." appended when the last byte sorts after ".".
std::string errorBoxText(const std::string& message);

} // namespace core

#pragma once
// The one place where widget text (QString) meets the code page 936 bytes of files,
// addresses and the number scan.
#include <QString>
#include <string>

namespace platform {

// Unrepresentable characters become "?"; bytes that read as no character come back as
// the same bytes (see core/Cp936.h).
std::string toCp936(const QString& text);
QString fromCp936(const std::string& bytes);
std::string toUtf8(const QString& text);
QString fromUtf8(const std::string& text);
// A file system path for the C/POSIX calls of core.
std::string toPath(const QString& path);

} // namespace platform

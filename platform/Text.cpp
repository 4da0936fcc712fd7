/*
 * Thin conversions: code page 936 goes through core's converter, UTF-8 through QString's
 * std::string conversions, and paths through QFile's file name encoding.
 */
#include "platform/Text.h"

#include "core/Cp936.h"

#include <QFile>

namespace platform {

std::string toCp936(const QString& text) { return core::textToCp936(text); }

QString fromCp936(const std::string& bytes) { return core::cp936ToText(bytes); }

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace platform

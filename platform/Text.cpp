#include "platform/Text.h"

#include "core/Cp936.h"

#include <QFile>

namespace platform {

std::string toCp936(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return core::utf8ToCp936(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString fromCp936(const std::string& bytes)
{
    return QString::fromStdString(core::cp936ToUtf8(bytes));
}

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace platform

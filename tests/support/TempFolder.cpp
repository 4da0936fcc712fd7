/*
 * Gives a test a QTemporaryDir that is removed when the object goes. When the folder is made as
 * the program folder, the program folder override points at it for the object's lifetime and is
 * reset to an empty string afterwards. read, write and exists take names relative to it. gbk and
 * gbks convert UTF-8 to code page 936 as a QByteArray or a std::string.
 */
#include "support/TempFolder.h"

#include "core/Cp936.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempFolder::TempFolder(bool asProgramFolder) : programFolder_(asProgramFolder)
{
    if (programFolder_)
        platform::setProgramFolderOverride(dir_.path());
}

TempFolder::~TempFolder()
{
    if (programFolder_)
        platform::setProgramFolderOverride(QString());
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file reads as empty, just as an empty file does.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    // Truncate replaces the old content. If the file cannot be opened, nothing is written and no
    // error is raised.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

bool TempFolder::exists(const QString& name) const { return QFileInfo::exists(file(name)); }

QByteArray gbk(const char* utf8) { return QByteArray::fromStdString(core::utf8ToCp936(utf8)); }

std::string gbks(const char* utf8) { return core::utf8ToCp936(utf8); }

} // namespace testsupport

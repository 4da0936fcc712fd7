/*
 * Gives the program folder with a trailing slash: the stored override when it is set, otherwise
 * the application's directory.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace platform {
namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    QString folder = overrideFolder().isEmpty() ? QCoreApplication::applicationDirPath() : overrideFolder();
    // For example "/opt/app" becomes "/opt/app/", and "/opt/app/" is left as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setProgramFolderOverride(const QString& folder) { overrideFolder() = folder; }

} // namespace platform

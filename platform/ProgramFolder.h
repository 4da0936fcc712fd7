#pragma once
#include <QString>

namespace platform {

// The folder that holds the running program file, with a trailing "/". The stored files
// lie there. Tests point it at a temporary folder.
QString programFolder();
void setProgramFolderOverride(const QString& folder); // empty: back to the real folder

} // namespace platform

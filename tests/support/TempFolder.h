#pragma once
// A temporary program folder for a test: the stored files go there, and the embedded
// browser's cache and storage go below it.
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace testsupport {

class TempFolder {
public:
    // With asProgramFolder, the program's stored files are read from and written to it.
    explicit TempFolder(bool asProgramFolder = true);
    ~TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    // Raw bytes of a file, or empty.
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
    bool programFolder_;
};

// Code page 936 bytes of a UTF-8 literal, as a QByteArray for comparing files.
QByteArray gbk(const char* utf8);
std::string gbks(const char* utf8);

} // namespace testsupport

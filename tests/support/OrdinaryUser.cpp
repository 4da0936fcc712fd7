/*
 * Reruns one test of this program from a copy of its executable, in a temporary folder that others
 * can enter. The rerun happens under setpriv with real and effective uid and gid 65534, no
 * supplementary groups, and HOME set to that folder. It optionally strips the environment's
 * sandbox switches first. The child's combined output is copied to this process's stdout. The
 * result is the child's exit code.
 */
#include "support/OrdinaryUser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace testsupport {

int rerunAsOrdinaryUser(const QString& testName, BrowserSandbox sandbox)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // Read and execute for group and others, so uid 65534 can enter the folder and run the copy.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther;
    // If setup fails, the result is -1, the same as for a child that did not finish.
    if (!QFile::setPermissions(dir.path(), open) || !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        !QFile::setPermissions(program, open))
        return -1;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    if (sandbox == BrowserSandbox::On) {
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        QString flags = env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        // Removes only the --no-sandbox flag. simplified() then closes up the spaces it leaves
        // behind.
        flags.replace(QStringLiteral("--no-sandbox"), QString());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags.simplified());
    }
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
                                            QStringLiteral("--gtest_filter=") + testName});
    // Waits at most two minutes. After a timeout, readAll passes on whatever the child printed so
    // far.
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return finished && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace testsupport

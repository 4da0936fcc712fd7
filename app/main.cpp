// Program start: what only the process can set, then the program's run.
#include "app/Program.h"
#include "platform/ProcessSignals.h"

#include <QApplication>
#include <QLoggingCategory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    platform::ignoreFileSizeLimitSignal();
    // Chromium's sandbox cannot start as root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browser engine describes its whole set-up at every start: that is for whoever
    // looks into the engine, who can have it back through QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    return RunProgram(app);
}

// Program start: title, the four windows in order, the event loop, shut-down.
#include "app/Forms.h"
#include "app/StartShowState.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/ProcessSignals.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSessionManager>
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
    app.setApplicationName(QStringLiteral("mobilesearch"));
    app.setQuitOnLastWindowClosed(false); // the window may sit in the tray
    platform::setApplicationTitle(QString::fromUtf8(ApplicationTitle));
    platform::installFontSubstitutions();
    platform::installPlatformTranslations();

    CreateForms();
    Form1->QuitOnClose = true;
    showMainWindowAtStart(Form1, startShowStateFromArguments(app.arguments()));
    // Logging off or shutting down asks the exit question too; "否[&N]" refuses the end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        if (!Form1 || !manager.allowsInteraction())
            return;
        bool canClose = true;
        Form1->FormCloseQuery(canClose);
        manager.release();
        if (!canClose)
            manager.cancel();
        else
            QCoreApplication::quit();
    });
    const int code = app.exec();
    DestroyForms();
    return code;
}

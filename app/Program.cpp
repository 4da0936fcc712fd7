/*
 * Runs the program around one event loop: it sets up the application, creates and shows the
 * windows and hooks the session's end, then destroys the windows after the loop.
 */
#include "app/Program.h"

#include "app/Forms.h"
#include "app/StartShowState.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QSessionManager>

int RunProgram(QApplication& app)
{
    app.setApplicationName(QStringLiteral("mobilesearch"));
    app.setQuitOnLastWindowClosed(false); // the window may sit in the tray
    platform::setApplicationTitle(QString::fromUtf8(ApplicationTitle));
    platform::installFontSubstitutions();
    platform::installPlatformTranslations();

    CreateForms();
    // Closing the last window no longer quits, so a confirmed close of the main window must end
    // the loop itself.
    Form1->QuitOnClose = true;
    showMainWindowAtStart(Form1, startShowStateFromArguments(app.arguments()));
    // Logging off or shutting down asks the exit question too; "否[&N]" refuses the end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager& manager) {
        // Without a main window or leave to interact, the session ends without the exit question.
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

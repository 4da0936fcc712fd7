/*
 * Reads the start state from the command line and shows the main window in it, after preparing the
 * browser surface and centring the window.
 */
#include "app/StartShowState.h"

#include "app/Unit1.h"
#include "platform/ModalWindow.h"
#include "platform/TrayIcon.h"
#include "platform/WebBrowser.h"

StartShowState startShowStateFromArguments(const QStringList& arguments)
{
    StartShowState state = StartShowState::Normal;
    // Index 0 is skipped, and later options override earlier ones, so "--maximized --minimized"
    // gives Minimized.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--minimized"))
            state = StartShowState::Minimized;
        else if (arguments[i] == QLatin1String("--maximized"))
            state = StartShowState::Maximized;
    }
    return state;
}

void showMainWindowAtStart(TForm1* form, StartShowState state)
{
    form->WebBrowser1->prepareSurface();
    // Centred at start, also when the window first appears later from the tray or by
    // leaving the maximised state.
    platform::centreOnScreen(form);
    switch (state) {
    case StartShowState::Normal:
        form->show();
        break;
    case StartShowState::Maximized:
        form->showMaximized();
        break;
    case StartShowState::Minimized:
        // With a tray, N18Click hides a window never yet shown; without one, minimising is the
        // only choice.
        if (form->antTaskbarIcon1->available())
            form->N18Click();
        else
            form->showMinimized();
        break;
    }
}

#pragma once
// How the main window first appears. A launcher (a desktop entry, an autostart entry, a
// terminal) asks for it on the command line, as tray programs here do: --minimized starts
// in the notification area, --maximized fills the screen; anything else is a normal start.
#include <QStringList>

class TForm1;

enum class StartShowState { Normal, Maximized, Minimized };

// The last of the two options wins; every other argument is ignored.
StartShowState startShowStateFromArguments(const QStringList& arguments);

// Centres the window on the screen and shows it in the state asked for. A minimised start
// goes straight to the tray where the desktop has one (no window appears, not even for a
// moment); elsewhere the window starts minimised.
void showMainWindowAtStart(TForm1* form, StartShowState state);

#pragma once
// What the desktop tests share: waiting for the window manager, the user's pointer, and the
// desktop's notification area (tests/desktop/on-desktop.sh starts one).
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TForm1;

namespace desktoptest {

bool waitFor(const std::function<bool()>& condition, int ms = 10000);

// The window manager answers after a while, and the browser makes its surface late: what
// counts is the state once all that is over.
void settle();

// Runs a desktop tool (xdotool, wmctrl) to its end while the window thread goes on, as it
// does when the user acts. Its exit code, -1 when it did not end normally.
int runTool(const QString& program, const QStringList& arguments);

// The X window of a shown top-level widget, as the tools name it.
QString windowId(QWidget* window);

// Clicks the tray icon with the left button, as the user does, through the display server,
// once the icon stands in the notification area. A test failure when it never does.
void clickTrayIcon(TForm1* form);

// The desktop's notification area, which a test ends (a panel that crashed or was closed)
// and starts again, as a user's panel does. The one on-desktop.sh started is the first.
// True once the desktop has none, or has one again.
bool endNotificationArea();
bool startNotificationArea();

} // namespace desktoptest

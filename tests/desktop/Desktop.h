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

// What a desktop tool (xprop, xwininfo, wmctrl) prints; empty when it did not end normally.
QString toolOutput(const QString& program, const QStringList& arguments);

// Clicks at a place on the screen with a mouse button (1 left, 3 right), as the user does,
// through the display server.
void clickAt(QPoint place, int button);

// The X window of a shown top-level widget, as the tools name it.
QString windowId(QWidget* window);

// Whether a tray icon at this place stands in the notification area, which lies along the
// screen's top edge on the right (on-desktop.sh): an icon not yet docked stands at the left.
bool inNotificationArea(const QRect& place);

// Clicks the tray icon with the left button, as the user does, through the display server,
// once the icon stands in the notification area. A test failure when it never does.
void clickTrayIcon(TForm1* form);

// The desktop's notification area, which a test ends (a panel that crashed or was closed)
// and starts again, as a user's panel does. The one on-desktop.sh started is the first.
// True once the desktop has none, or has one again.
bool endNotificationArea();
bool startNotificationArea();

} // namespace desktoptest

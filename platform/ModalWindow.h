#pragma once
// The program's windows placed in the centre of the screen, opened modally as they were
// designed, every time, and never lost to a window manager while one of them is open.
#include <QSize>

class QDialog;
class QWidget;

namespace platform {

// Places a top-level window so that it and the frame the window manager puts around it
// stand in the centre of the screen.
void centreOnScreen(QWidget* window);

// Shows window modally, normal (neither maximised nor minimised), with the client size
// given and centred on the screen, whatever was done to it while it was last open: window
// managers offer a maximise box on every window, whatever it asks for. Returns when it
// closes, with its result.
int execAsDesigned(QDialog* window, QSize clientSize);

// Window managers minimise any window, dialogs included, whatever it asks for, and may take
// the window it belongs to with it. While a modal window is open nothing else of the program
// takes input, its tray icon included, so nothing could bring it back: from the first call
// on, a window of the program minimised while a modal window is open comes back at once,
// where it was, and the modal window has the keyboard focus again. Every modal window of the
// program calls it before it opens.
void keepModalWindowsWithinReach();

} // namespace platform

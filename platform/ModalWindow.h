#pragma once
// The program's windows placed in the centre of the screen, and opened modally as they were
// designed, every time.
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

} // namespace platform

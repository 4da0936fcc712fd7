#pragma once
// A window of the program opened modally, as it was designed, every time.
#include <QSize>

class QDialog;

namespace platform {

// Shows window modally, normal (neither maximised nor minimised), with the client size
// given and centred on the screen, whatever was done to it while it was last open: window
// managers offer a maximise box on every window, whatever it asks for. Returns when it
// closes, with its result.
int execAsDesigned(QDialog* window, QSize clientSize);

} // namespace platform

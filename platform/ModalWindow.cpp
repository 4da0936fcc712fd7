#include "platform/ModalWindow.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>

namespace platform {
namespace {

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

// The frame the window manager puts around the window: known once it was shown; before,
// that of a window of the program on screen now, which the same manager framed.
QMargins expectedFrame(const QWidget* window)
{
    const QMargins own = frameMargins(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !other->isMinimized() && !frameMargins(other).isNull())
            return frameMargins(other);
    }
    return own;
}

} // namespace

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = QRect(window->pos(), window->size()).marginsAdded(expectedFrame(window));
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

int execAsDesigned(QDialog* window, QSize clientSize)
{
    window->setWindowState(Qt::WindowNoState);
    window->resize(clientSize);
    centreOnScreen(window);
    return window->exec();
}

} // namespace platform

#include "platform/ModalWindow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>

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

void bringBack(QWidget* window)
{
    if (window->isVisible() && window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

// Watches every window of the application, Qt's own boxes included (the file dialog's
// overwrite question), as they open and close.
class ModalKeeper : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            // Once the state change is through: the window's own handlers see it first.
            if (window->isWindow() && window->isMinimized() && QApplication::activeModalWidget())
                QTimer::singleShot(0, window, [window] { bringBack(window); });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepModalWindowsWithinReach()
{
    static QPointer<ModalKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new ModalKeeper(qApp);
    qApp->installEventFilter(keeper);
}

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
    keepModalWindowsWithinReach();
    window->setWindowState(Qt::WindowNoState);
    window->resize(clientSize);
    centreOnScreen(window);
    return window->exec();
}

} // namespace platform

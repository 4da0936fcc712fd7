// The About window and the keyword list builder open as they were designed every time, on a
// desktop whose window manager offers a maximise box on every window (tests/desktop/
// on-desktop.sh), whatever was done to them the time before.
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "desktop/Desktop.h"
#include "keywords/Unit3.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using desktoptest::runTool;
using desktoptest::settle;
using desktoptest::waitFor;
using desktoptest::windowId;

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Opens the window through its command and runs act while it is open; act closes it.
void whileOpen(const std::function<void()>& open, const std::function<void(QDialog*)>& act)
{
    bool acted = false;
    testsupport::whenModalOpens<QDialog>([&](QDialog* window) {
        acted = true;
        act(window);
    });
    open();
    EXPECT_TRUE(acted);
}

void expectAsDesigned(QDialog* window, QSize clientSize, const std::string& what)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << what;
    settle();
    EXPECT_EQ(window->windowState(), Qt::WindowNoState) << what;
    EXPECT_EQ(window->size(), clientSize) << what;
    const QPoint offset = window->frameGeometry().center() - screenArea().center();
    EXPECT_LE(offset.manhattanLength(), 4) << what << ": " << offset.x() << "," << offset.y();
}

// Closes the window by its close box, through the window manager.
void closeByTheWindowManager(QDialog* window)
{
    EXPECT_EQ(runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId(window)}), 0);
    EXPECT_TRUE(waitFor([window] { return !window->isVisible(); })) << "the window did not close";
}

// Minimises the window through the window manager, as its minimise box does; true once the
// window was minimised. The program may bring it back at once: the change is what counts.
bool minimiseByTheWindowManager(QWidget* window)
{
    class Watcher : public QObject {
    public:
        bool minimised = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized())
                minimised = true;
            return false;
        }
    } watcher;
    window->installEventFilter(&watcher);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), windowId(window)});
    waitFor([&] { return watcher.minimised; });
    window->removeEventFilter(&watcher);
    return watcher.minimised;
}

TEST(ModalWindows, OpenNormalAtTheirSizeInTheCentreWhateverWasDoneToThemBefore)
{
    ASSERT_STRNE(qgetenv("QT_QPA_PLATFORM").constData(), "offscreen") << "run through tests/desktop/on-desktop.sh";
    testsupport::TempFolder folder;
    testsupport::DialogRecorder dialogs;
    auto main = std::make_unique<TForm1>();
    auto about = std::make_unique<TForm2>();
    auto builder = std::make_unique<TForm3>();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));

    struct Window {
        const char* name;
        std::function<void()> open;
        QSize clientSize;
    } windows[] = {
        {"关于本软件", [&] { main->N15Click(); }, QSize(272, 190)},
        {"创建关键词列表文件", [&] { main->N20Click(); }, QSize(310, 236)},
    };
    bool minimisedSeen = false;
    struct Deed {
        const char* what;
        std::function<void(QDialog*)> act;
        std::function<bool(QDialog*)> done;
    } deeds[] = {
        {"maximised",
         [](QDialog* w) {
             runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), windowId(w), QStringLiteral("-b"),
                                                QStringLiteral("add,maximized_vert,maximized_horz")});
         },
         [](QDialog* w) { return w->isMaximized(); }},
        {"minimised", [&](QDialog* w) { minimisedSeen = minimiseByTheWindowManager(w); },
         // It comes back at once; it is closed once it has.
         [&](QDialog* w) { return minimisedSeen && !w->isMinimized() && w->isActiveWindow(); }},
        {"moved and made larger",
         [](QDialog* w) {
             runTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), windowId(w), QStringLiteral("500"), QStringLiteral("400")});
             runTool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), windowId(w), QStringLiteral("10"), QStringLiteral("40")});
         },
         [](QDialog* w) { return w->width() == 500 && w->x() < 100; }},
    };
    for (const Window& window : windows) {
        for (const Deed& deed : deeds) {
            const std::string what = std::string(window.name) + ", " + deed.what + " the time before";
            whileOpen(window.open, [&](QDialog* w) {
                expectAsDesigned(w, window.clientSize, std::string(window.name) + ", opened");
                deed.act(w);
                EXPECT_TRUE(waitFor([&] { return deed.done(w); })) << what << ": the window manager did not do it";
                closeByTheWindowManager(w);
            });
            whileOpen(window.open, [&](QDialog* w) {
                expectAsDesigned(w, window.clientSize, what);
                closeByTheWindowManager(w);
            });
        }
    }
}

} // namespace

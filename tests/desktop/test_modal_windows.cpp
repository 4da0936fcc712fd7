// The program's modal windows on a desktop whose window manager offers maximise and minimise
// boxes on every window (tests/desktop/on-desktop.sh): the About window and the keyword list
// builder open as they were designed every time, whatever was done to them the time before,
// and no modal window is lost to a window manager that minimises it.
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "desktop/Desktop.h"
#include "keywords/Unit3.h"
#include "platform/ProgramFolder.h"
#include "platform/StatusBar.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using desktoptest::clickTrayIcon;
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
// window was minimised. The program may bring it back at once: the change is what counts. A
// window manager still busy with a window that has just opened may let the request pass: it
// is asked again, as a user presses the box again.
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
    for (int attempt = 0; attempt < 5 && !watcher.minimised; ++attempt) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), windowId(window)});
        waitFor([&] { return watcher.minimised; }, 2000);
    }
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

// Acts on the program's modal window that isTarget picks once it is open; windows opened on
// the way to it are left to their openers.
void whenTargetOpens(const std::function<bool(QDialog*)>& isTarget, const std::function<void(QDialog*)>& act)
{
    testsupport::whenModalOpens<QDialog>([=](QDialog* open) {
        if (isTarget(open))
            act(open);
        else
            whenTargetOpens(isTarget, act);
    });
}

// Whether the window manager names the window as the active one. (Qt calls a dialog active
// already while the window it belongs to has the focus.)
bool activeForTheWindowManager(QWidget* window)
{
    return desktoptest::toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed() ==
           windowId(window);
}

template <typename T>
bool is(QDialog* window)
{
    return qobject_cast<T*>(window) != nullptr;
}

bool noWindowMinimised()
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isMinimized())
            return false;
    }
    return true;
}

// A real click of the user's on the widget, through the display server, reaches it: no
// modal window, seen or not, keeps it from input.
bool clickReaches(QWidget* widget)
{
    class Watcher : public QObject {
    public:
        QWidget* widget = nullptr;
        bool pressed = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A click soon after the last one at the same place comes as a double click.
            const QEvent::Type type = event->type();
            const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
            if (press && watched->isWidgetType() &&
                (watched == widget || widget->isAncestorOf(static_cast<QWidget*>(watched))))
                pressed = true;
            return false;
        }
    } watcher;
    watcher.widget = widget;
    qApp->installEventFilter(&watcher);
    desktoptest::clickAt(widget->mapToGlobal(widget->rect().center()), 1);
    waitFor([&] { return watcher.pressed; });
    qApp->removeEventFilter(&watcher);
    return watcher.pressed;
}

// A window manager minimises every window, dialogs included, and takes the window a dialog
// belongs to with it; while a modal window is open nothing else of the program, its tray icon
// included, could bring it back. Each row opens one modal window, has the window manager
// minimise it, or the main window under it, and closes it by a key of the user's, which
// reaches only the window that has the keyboard focus.
enum class Minimised { TheModalWindow, TheMainWindow };

struct MinimisedRow {
    const char* id; // the case's name
    std::function<void(TForm1*)> open; // returns once the window has closed
    std::function<bool(QDialog*)> isTarget;
    Minimised minimised;
    const char* closingKey; // the user's key that closes it, once it has the focus
    bool fromTheTray = false; // opened while the main window is hidden in the tray
};

void PrintTo(const MinimisedRow& row, std::ostream* os) { *os << row.id; }

const MinimisedRow minimisedRows[] = {
    {"ExitQuestion", [](TForm1* f) { f->SpeedButton10->click(); }, is<QMessageBox>, Minimised::TheModalWindow,
     "Escape"},
    {"ExitQuestionWithTheMainWindow", [](TForm1* f) { f->SpeedButton10->click(); }, is<QMessageBox>,
     Minimised::TheMainWindow, "Escape"},
    {"SaveFileDialog", [](TForm1* f) { f->SpeedButton5->click(); }, is<QFileDialog>, Minimised::TheModalWindow,
     "Escape"},
    {"AboutWindow", [](TForm1* f) { f->SpeedButton9->click(); }, is<TForm2>, Minimised::TheModalWindow, "Return"},
    {"AboutWindowFromTheTray", [](TForm1* f) { f->N21->trigger(); }, is<TForm2>, Minimised::TheModalWindow, "Return",
     true},
    {"Builder", [](TForm1* f) { f->SpeedButton6->click(); }, is<TForm3>, Minimised::TheModalWindow, "alt+F4"},
    {"BuildersSaveFileDialog",
     [](TForm1* f) {
         testsupport::whenModalOpens<TForm3>([](TForm3* w) {
             w->SpeedButton1->click();
             closeByTheWindowManager(w);
         });
         f->SpeedButton6->click();
     },
     is<QFileDialog>, Minimised::TheModalWindow, "Escape"},
    // Qt's own box, which the file dialog opens.
    {"OverwriteQuestionOfTheBuildersSaveFileDialog",
     [](TForm1* f) {
         QFile existing(platform::programFolder() + QStringLiteral("搜索关键词列表文件.txt"));
         EXPECT_TRUE(existing.open(QIODevice::WriteOnly));
         existing.close();
         testsupport::whenModalOpens<TForm3>([](TForm3* w) {
             testsupport::whenModalOpens<QFileDialog>([](QFileDialog* d) {
                 QTest::keyClick(d, Qt::Key_Return); // the proposed name, which exists
                 d->reject();
             });
             w->SpeedButton1->click();
             closeByTheWindowManager(w);
         });
         f->SpeedButton6->click();
     },
     is<QMessageBox>, Minimised::TheModalWindow, "Escape"},
};

class MinimisedModalWindow : public ::testing::TestWithParam<MinimisedRow> {
protected:
    testsupport::TempFolder folder;
    std::unique_ptr<TForm1> main = std::make_unique<TForm1>();
    std::unique_ptr<TForm2> about = std::make_unique<TForm2>();
    std::unique_ptr<TForm3> builder = std::make_unique<TForm3>();

    void SetUp() override
    {
        ASSERT_STRNE(qgetenv("QT_QPA_PLATFORM").constData(), "offscreen") << "run through tests/desktop/on-desktop.sh";
        ASSERT_TRUE(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "the desktop has no notification area";
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
};

TEST_P(MinimisedModalWindow, ComesBackAtOnceAndTheMainWindowAnswersOnceItIsClosed)
{
    const MinimisedRow& row = GetParam();
    if (row.fromTheTray) {
        main->N18Click();
        ASSERT_TRUE(waitFor([&] { return !main->isVisible(); }));
    }
    bool cameBack = false;
    whenTargetOpens(row.isTarget, [&](QDialog* w) {
        // Focused by the window manager, which has then taken the window: what it does to the
        // window from now on is the user's doing.
        EXPECT_TRUE(waitFor([w] { return w->isActiveWindow() && activeForTheWindowManager(w); }))
            << "the window manager never took the window";
        const QRect place = w->geometry();
        QWidget* minimised = row.minimised == Minimised::TheMainWindow ? static_cast<QWidget*>(main.get()) : w;
        EXPECT_TRUE(minimiseByTheWindowManager(minimised)) << "the window manager did not minimise it";
        cameBack = waitFor([&] { return w->isVisible() && w->isActiveWindow() && noWindowMinimised(); });
        EXPECT_TRUE(cameBack) << "it did not come back: minimised " << w->isMinimized() << ", active "
                              << w->isActiveWindow() << "; the main window minimised " << main->isMinimized()
                              << ", shown " << main->isVisible();
        if (!cameBack)
            return w->reject();
        EXPECT_EQ(w->windowState(), Qt::WindowNoState);
        EXPECT_EQ(w->geometry(), place);
        EXPECT_EQ(main->isVisible(), !row.fromTheTray) << "the main window";
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(row.closingKey)});
        if (!waitFor([&] { return !w->isVisible(); })) {
            ADD_FAILURE() << row.closingKey << " did not reach it";
            w->reject();
        }
    });
    row.open(main.get());
    if (!cameBack)
        return;
    if (row.fromTheTray) {
        EXPECT_FALSE(main->isVisible()) << "the main window stays in the tray";
        clickTrayIcon(main.get());
    }
    EXPECT_TRUE(waitFor([&] { return main->isVisible() && !main->isMinimized() && main->isActiveWindow(); }))
        << "the main window: minimised " << main->isMinimized() << ", shown " << main->isVisible();
    EXPECT_TRUE(clickReaches(main->StatusBar1)) << "the main window takes no click";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MinimisedModalWindow, ::testing::ValuesIn(minimisedRows),
                         [](const ::testing::TestParamInfo<MinimisedRow>& info) { return std::string(info.param.id); });

} // namespace

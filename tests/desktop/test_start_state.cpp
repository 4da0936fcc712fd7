// How the main window first appears, on a desktop with a window manager and a notification
// area (tests/desktop/on-desktop.sh): normal, maximised, or straight into the tray; and a
// notification area that comes after the start, or goes, never strands it.
#include "app/StartShowState.h"
#include "app/Unit1.h"
#include "desktop/Desktop.h"
#include "platform/TrayIcon.h"
#include "platform/WebBrowser.h"
#include "support/Dialogs.h"
#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using desktoptest::clickTrayIcon;
using desktoptest::settle;
using desktoptest::waitFor;

TEST(StartShowState, TheLauncherAsksByOption)
{
    struct Case {
        QStringList arguments;
        StartShowState expected;
    } cases[] = {
        {{"mobilesearch"}, StartShowState::Normal},
        {{"mobilesearch", "--minimized"}, StartShowState::Minimized},
        {{"mobilesearch", "--maximized"}, StartShowState::Maximized},
        {{"mobilesearch", "--minimized", "--maximized"}, StartShowState::Maximized},
        {{"mobilesearch", "--maximized", "notes.txt", "--minimized"}, StartShowState::Minimized},
        {{"mobilesearch", "notes.txt", "-minimized", "--Maximized", "--maximized=1"}, StartShowState::Normal},
        {{"--maximized"}, StartShowState::Normal}, // the program's own name
    };
    for (const auto& c : cases)
        EXPECT_EQ(startShowStateFromArguments(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

// Counts the main window's showings, so that "never shown" means never, not "hidden again".
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

class StartState : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::DialogRecorder dialogs;
    std::unique_ptr<TForm1> form;
    ShowCounter counter;

    void SetUp() override
    {
        ASSERT_STRNE(qgetenv("QT_QPA_PLATFORM").constData(), "offscreen") << "run through tests/desktop/on-desktop.sh";
        ASSERT_TRUE(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
            << "the desktop has no notification area";
    }
    void TearDown() override
    {
        form.reset();
        platform::TrayIcon::setAvailableOverride(std::nullopt);
    }
    TForm1* start(StartShowState state)
    {
        form = std::make_unique<TForm1>();
        form->installEventFilter(&counter);
        showMainWindowAtStart(form.get(), state);
        return form.get();
    }
    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    void expectTrayItems(bool hidden, const char* what)
    {
        EXPECT_EQ(form->N17->isEnabled(), hidden) << what << ": 显示主程序(&S)";
        EXPECT_EQ(form->N18->isEnabled(), !hidden) << what << ": 最小化显示(&M)";
    }
    void expectShownNormalInTheCentre(const char* what)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get())) << what;
        settle();
        EXPECT_TRUE(form->isVisible()) << what;
        EXPECT_EQ(form->windowState(), Qt::WindowNoState) << what;
        const QPoint offset = form->frameGeometry().center() - screenArea().center();
        // The frame the window manager adds is not known before the first showing.
        EXPECT_LE(offset.manhattanLength(), 40) << what << ": " << offset.x() << "," << offset.y();
        expectTrayItems(false, what);
    }
};

TEST_F(StartState, MaximisedStaysMaximisedOnceTheWindowHasSettled)
{
    TForm1* f = start(StartShowState::Maximized);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    settle();
    EXPECT_TRUE(f->isMaximized()) << f->windowState();
    EXPECT_GE(f->frameGeometry().width(), screenArea().width() - 2);
    EXPECT_GE(f->frameGeometry().height(), screenArea().height() - 2);
    expectTrayItems(false, "maximised");
    EXPECT_FALSE(f->WebBrowser1->hasDocument()) << "the browser's surface loads nothing";
}

TEST_F(StartState, NormalOpensInTheCentre)
{
    start(StartShowState::Normal);
    expectShownNormalInTheCentre("normal");
}

// Into the tray: no window at all, not even for a moment, until the user brings it back.
TEST_F(StartState, MinimisedGoesStraightIntoTheTrayAndComesBackInTheCentre)
{
    struct Case {
        const char* what;
        std::function<void(TForm1*)> bringBack;
    } cases[] = {
        {"a left click on the tray icon", [](TForm1* f) { clickTrayIcon(f); }},
        {"显示主程序(&S)", [](TForm1* f) { f->N17->trigger(); }},
    };
    for (const auto& c : cases) {
        counter.shows = 0;
        TForm1* f = start(StartShowState::Minimized);
        settle();
        EXPECT_EQ(counter.shows, 0) << c.what;
        EXPECT_FALSE(f->isVisible()) << c.what;
        EXPECT_TRUE(f->windowHandle() == nullptr || !f->windowHandle()->isExposed()) << c.what;
        expectTrayItems(true, c.what);
        c.bringBack(f);
        expectShownNormalInTheCentre(c.what);
        form.reset();
    }
}

TEST_F(StartState, MinimisedWithoutANotificationAreaStaysMinimised)
{
    platform::TrayIcon::setAvailableOverride(false);
    TForm1* f = start(StartShowState::Minimized);
    settle();
    EXPECT_TRUE(f->isMinimized()) << f->windowState();
    EXPECT_TRUE(f->isVisible());
    expectTrayItems(false, "minimised without a tray");
    // Restoring it from the task bar shows it normal.
    f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
    f->activateWindow();
    expectShownNormalInTheCentre("restored");
}

// Minimises the window as the user does, through the window manager.
void minimise(TForm1* f)
{
    ASSERT_EQ(desktoptest::runTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), desktoptest::windowId(f)}), 0);
}

// A panel that starts after the program (an autostart entry with --minimized), or that
// crashes or is restarted while it runs.
class TrayComesAndGoes : public StartState {
protected:
    void TearDown() override
    {
        StartState::TearDown();
        // The next test finds a notification area, also after a test that failed without one.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            EXPECT_TRUE(desktoptest::startNotificationArea());
        }
    }
    void expectHiddenInTheTray(const char* what)
    {
        EXPECT_TRUE(waitFor([this] { return !form->isVisible(); })) << what;
        expectTrayItems(true, what);
    }
};

TEST_F(TrayComesAndGoes, ATrayThatStartsLaterTakesTheIconAndTheWindow)
{
    ASSERT_TRUE(desktoptest::endNotificationArea());
    TForm1* f = start(StartShowState::Normal);
    expectShownNormalInTheCentre("started without a tray");
    // Nothing could bring it back from a tray that is not there: it only minimises.
    minimise(f);
    ASSERT_TRUE(waitFor([f] { return f->isMinimized(); }));
    settle();
    EXPECT_TRUE(f->isVisible());
    expectTrayItems(false, "minimised without a tray");
    f->N17Click();
    expectShownNormalInTheCentre("restored");

    ASSERT_TRUE(desktoptest::startNotificationArea());
    minimise(f);
    expectHiddenInTheTray("minimised once the tray came");
    clickTrayIcon(f);
    expectShownNormalInTheCentre("brought back by the icon");
}

TEST_F(TrayComesAndGoes, ATrayThatEndsGivesBackTheWindowHiddenInIt)
{
    TForm1* f = start(StartShowState::Normal);
    expectShownNormalInTheCentre("started");
    minimise(f);
    expectHiddenInTheTray("minimised");
    ASSERT_TRUE(desktoptest::endNotificationArea());
    expectShownNormalInTheCentre("the tray ended");

    // A tray restarted takes the icon again.
    ASSERT_TRUE(desktoptest::startNotificationArea());
    f->N18->trigger();
    expectHiddenInTheTray("hidden by 最小化显示(&M)");
    clickTrayIcon(f);
    expectShownNormalInTheCentre("brought back by the icon of the restarted tray");
}

// An ordinary user runs the embedded browser in its sandbox, the administrator without.
TEST(StartStateAsAUser, TheThreeStartsLookTheSame)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "already an ordinary user";
    EXPECT_EQ(testsupport::rerunAsOrdinaryUser(QStringLiteral("StartState.*"), testsupport::BrowserSandbox::On), 0);
}

} // namespace

// How the main window first appears, on a desktop with a window manager and a notification
// area (tests/desktop/on-desktop.sh): normal, maximised, or straight into the tray.
#include "app/StartShowState.h"
#include "app/Unit1.h"
#include "platform/TrayIcon.h"
#include "platform/WebBrowser.h"
#include "support/Dialogs.h"
#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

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

bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

// Clicks the tray icon with the left button, as the user does, through the display server.
void clickTrayIcon(TForm1* form)
{
    auto* icon = form->antTaskbarIcon1->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(waitFor([icon] { return icon->geometry().isValid(); })) << "the tray icon never got a place";
    const QPoint centre = icon->geometry().center();
    // The window thread goes on meanwhile, as it does when the user clicks.
    const auto xdotool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}), 0);
    QTest::qWait(300); // the icon sees the pointer arrive before the button
    ASSERT_EQ(xdotool({QStringLiteral("click"), QStringLiteral("1")}), 0);
}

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
    // The window manager answers after a while, and the browser makes its surface late:
    // what counts is the state once all that is over.
    static void settle() { QTest::qWait(2000); }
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

// An ordinary user runs the embedded browser in its sandbox, the administrator without.
TEST(StartStateAsAUser, TheThreeStartsLookTheSame)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "already an ordinary user";
    EXPECT_EQ(testsupport::rerunAsOrdinaryUser(QStringLiteral("StartState.*"), testsupport::BrowserSandbox::On), 0);
}

} // namespace

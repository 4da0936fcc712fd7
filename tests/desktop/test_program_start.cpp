// The program as a launcher starts it: the program file itself, run from a folder of its own on the
// tests' desktop (tests/desktop/on-desktop.sh), seen from outside as the user sees it, through the
// window manager and the notification area.
#include "desktop/Desktop.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using desktoptest::toolOutput;
using desktoptest::waitFor;

const QString MainWindowTitle = QStringLiteral("『觅豹手机号搜索』 V2.2");
const QString AboutWindowTitle = QStringLiteral("关于本软件");
const QString ExitQuestionTitle = QStringLiteral("确认");

// The program starts its browser engine before its window shows: slow on a busy machine.
constexpr int StartMs = 60000;

// A window of the program as the display server and the window manager see it.
struct XWindow {
    bool mapped = false;
    QRect client; // on the screen
    QMargins frame; // the window manager's frame around it
    QStringList states; // _NET_WM_STATE, without the prefix
};

XWindow describe(const QString& id)
{
    XWindow w;
    const QString info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&info](const char* label) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        return re.match(info).captured(1).toInt();
    };
    w.mapped = info.contains(QLatin1String("Map State: IsViewable"));
    w.client =
        QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    const QString props = toolOutput(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), id, QStringLiteral("-notype"),
                                      QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("_NET_WM_STATE")});
    const QStringList extents = QRegularExpression(QStringLiteral("_NET_FRAME_EXTENTS = ([0-9, ]+)"))
                                    .match(props)
                                    .captured(1)
                                    .split(QStringLiteral(", "));
    if (extents.size() == 4)
        w.frame = QMargins(extents[0].toInt(), extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
    auto states = QRegularExpression(QStringLiteral("_NET_WM_STATE_(\\w+)")).globalMatch(props);
    while (states.hasNext())
        w.states << states.next().captured(1);
    return w;
}

// The program's windows that the window manager shows (a hidden window is none of them), by the
// start of their title.
QString managedWindow(const QString& titleStart)
{
    // id, desktop, class, host, title
    static const QRegularExpression line(
        QStringLiteral("^(0x[0-9a-f]+)\\s+-?\\d+\\s+mobilesearch\\.mobilesearch\\s+\\S+\\s+(.*)$"),
        QRegularExpression::MultilineOption);
    auto lines = line.globalMatch(toolOutput(QStringLiteral("wmctrl"), {QStringLiteral("-l"), QStringLiteral("-x")}));
    while (lines.hasNext()) {
        const auto m = lines.next();
        if (m.captured(2).startsWith(titleStart))
            return m.captured(1);
    }
    return {};
}

// Every window of the program on screen: the tray icon, its menu, the windows.
QStringList visibleWindows()
{
    return toolOutput(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                       QStringLiteral("mobilesearch")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The program's tray icon, once it stands in the notification area; an empty place before.
QRect trayIcon()
{
    for (const QString& id : visibleWindows()) {
        const XWindow w = describe(id);
        if (w.client.width() < 64 && desktoptest::inNotificationArea(w.client))
            return w.client;
    }
    return {};
}

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The program file run from a program folder of the test's own, where it keeps its stored files;
// killed should a test end while it still runs.
class Program {
public:
    explicit Program(const QStringList& arguments)
    {
        const QString file = folder.file(QStringLiteral("mobilesearch"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MOBILESEARCH_PROGRAM), file));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(file, arguments);
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool running() const { return process.state() == QProcess::Running; }

    testsupport::TempFolder folder {false};
    QProcess process;
};

// Waits for the program's window of that title to show; its id, or a failure.
QString shown(const QString& titleStart)
{
    QString id;
    EXPECT_TRUE(waitFor([&] { return !(id = managedWindow(titleStart)).isEmpty() && describe(id).mapped; }, StartMs))
        << titleStart.toStdString() << " never showed";
    return id;
}

void expectNormalInTheCentre(const QString& id, const char* what)
{
    desktoptest::settle();
    const XWindow w = describe(id);
    EXPECT_TRUE(w.mapped) << what;
    EXPECT_FALSE(w.states.contains(QLatin1String("MAXIMIZED_VERT")) || w.states.contains(QLatin1String("HIDDEN")))
        << what << ": " << w.states.join(' ').toStdString();
    // The window manager does not centre new windows here; the first window's frame is not known
    // before it shows.
    const QPoint offset = w.client.marginsAdded(w.frame).center() - screenArea().center();
    EXPECT_LE(offset.manhattanLength(), 40) << what << ": " << offset.x() << "," << offset.y();
}

void clickTrayIcon(int button)
{
    ASSERT_TRUE(waitFor([] { return trayIcon().isValid(); }, StartMs))
        << "the tray icon never got a place in the notification area";
    QTest::qWait(300); // the panel lays its icons out
    desktoptest::clickAt(trayIcon().center(), button);
}

void key(const QString& keys)
{
    ASSERT_EQ(desktoptest::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_STRNE(qgetenv("QT_QPA_PLATFORM").constData(), "offscreen") << "run through tests/desktop/on-desktop.sh";
    }
};

TEST_F(ProgramStart, EachLauncherOptionShowsTheWindowAsAsked)
{
    struct Case {
        const char* what;
        QStringList arguments;
        std::function<void(const QString& id)> check;
    } cases[] = {
        {"no option", {}, [](const QString& id) { expectNormalInTheCentre(id, "no option"); }},
        {"--maximized",
         {QStringLiteral("--maximized")},
         [](const QString& id) {
             desktoptest::settle();
             const QStringList states = describe(id).states;
             EXPECT_TRUE(states.contains(QLatin1String("MAXIMIZED_VERT")) &&
                         states.contains(QLatin1String("MAXIMIZED_HORZ")))
                 << states.join(' ').toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program program(c.arguments);
        c.check(shown(MainWindowTitle));
    }
}

// Started into the tray, the program lives there, also through a window that shows alone and closes
// (the About window from the tray menu), until the user confirms its end.
TEST_F(ProgramStart, MinimisedItLivesInTheTrayUntilItsEndIsConfirmed)
{
    Program program({QStringLiteral("--minimized")});
    ASSERT_TRUE(waitFor([] { return trayIcon().isValid(); }, StartMs))
        << "the tray icon never got a place in the notification area";
    desktoptest::settle();
    EXPECT_TRUE(managedWindow(MainWindowTitle).isEmpty()) << "a window showed at a start into the tray";

    clickTrayIcon(3);
    ASSERT_TRUE(waitFor([] { return visibleWindows().size() > 1; })) << "the tray menu did not open";
    key(QStringLiteral("a")); // 关于本软件(&A)
    const QString about = shown(AboutWindowTitle);
    ASSERT_FALSE(about.isEmpty());
    ASSERT_EQ(desktoptest::runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), about}), 0);
    ASSERT_TRUE(waitFor([] { return managedWindow(AboutWindowTitle).isEmpty(); })) << "the About window did not close";
    desktoptest::settle();
    ASSERT_TRUE(program.running()) << "closing the About window ended the program";

    clickTrayIcon(1);
    const QString main = shown(MainWindowTitle);
    expectNormalInTheCentre(main, "brought back by the icon");

    // The close box asks first; "是[&Y]" is the default answer.
    ASSERT_EQ(desktoptest::runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), main}), 0);
    const QString question = shown(ExitQuestionTitle);
    ASSERT_FALSE(question.isEmpty());
    ASSERT_EQ(desktoptest::runTool(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowactivate"), QStringLiteral("--sync"), question}),
              0);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !program.running(); })) << "the program went on after its end was confirmed";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.folder.exists(QStringLiteral("daruzizovavev.ini"))) << "the keyword store was not written";
}

} // namespace

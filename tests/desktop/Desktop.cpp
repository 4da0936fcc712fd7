#include "desktop/Desktop.h"

#include "app/Unit1.h"
#include "platform/TrayIcon.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace desktoptest {

bool waitFor(const std::function<bool()>& condition, int ms) { return QTest::qWaitFor(condition, ms); }

void settle() { QTest::qWait(2000); }

namespace {

// Runs the tool to its end; false when it did not end normally.
bool runToEnd(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000) &&
           process.exitStatus() == QProcess::NormalExit;
}

} // namespace

int runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    return runToEnd(process, program, arguments) ? process.exitCode() : -1;
}

QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    if (!runToEnd(process, program, arguments) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

void clickAt(QPoint place, int button)
{
    ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y())}),
              0);
    QTest::qWait(300); // the window sees the pointer arrive before the button
    ASSERT_EQ(runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::number(button)}), 0);
}

QString windowId(QWidget* window) { return QString::number(window->winId()); }

bool inNotificationArea(const QRect& place)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return place.isValid() && place.center().x() > screen.center().x() && place.top() < 40;
}

void clickTrayIcon(TForm1* form)
{
    auto* icon = form->antTaskbarIcon1->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(waitFor([icon] { return inNotificationArea(icon->geometry()); }))
        << "the tray icon never got a place in the notification area";
    QTest::qWait(300); // the panel lays its icons out
    clickAt(icon->geometry().center(), 1);
}

namespace {

// The notification area the tests started last; it ends with the application at the latest.
QPointer<QProcess>& startedTray()
{
    static QPointer<QProcess> tray;
    return tray;
}

} // namespace

bool endNotificationArea()
{
    // Qt watches a notification area for its end from the moment it first looks for it, once
    // its request to be told has left: a panel never ends within that moment in real life.
    QTest::qWait(200);
    if (QProcess* tray = startedTray()) {
        tray->kill();
        tray->waitForFinished(5000);
        delete tray;
    } else if (const qint64 pid = qEnvironmentVariableIntValue("DESKTOP_TRAY_PID"); pid > 0) {
        ::kill(pid_t(pid), SIGKILL); // as a panel that crashes
    }
    return waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); });
}

bool startNotificationArea()
{
    QStringList command = QString::fromLocal8Bit(qgetenv("DESKTOP_TRAY")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (command.isEmpty())
        return false;
    static const bool endsWithTheProgram = [] {
        qAddPostRoutine([] {
            if (QProcess* tray = startedTray()) {
                tray->kill();
                tray->waitForFinished(5000);
            }
        });
        return true;
    }();
    Q_UNUSED(endsWithTheProgram);
    auto* tray = new QProcess(qApp);
    tray->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tray->start(command.takeFirst(), command);
    startedTray() = tray;
    return waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
}

} // namespace desktoptest

// How the program ends, run as main runs it: a program of its own, as the run ends the
// event loop of the tests' application.
#include "app/Forms.h"
#include "app/Program.h"
#include "app/Unit1.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// "是[&Y]" to the exit question ends the program, which then writes the keyword store; a
// window that only hides would leave it running, and the store unwritten, for good.
TEST(ProgramEnd, YesToTheExitQuestionEndsTheProgramAndWritesTheKeywordStore)
{
    testsupport::TempFolder folder;
    testsupport::DialogRecorder dialogs; // answers the exit question "是[&Y]"
    QTimer::singleShot(0, [] {
        Form1->Memo2->setPlainText(QStringLiteral("东莞 五金 手机:\n佛山 家具 手机:"));
        Form1->SpeedButton10->click();
    });
    // Should the program not end, the test still does.
    bool endedByTest = false;
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [&] {
        endedByTest = true;
        QCoreApplication::exit(1);
    });
    stillRunning.start(10000);

    const int code = RunProgram(*qApp);

    EXPECT_FALSE(endedByTest) << "the window closed, but the program went on";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dialogs.count(platform::DialogKind::Confirmation), 1);
    EXPECT_EQ(dialogs.lastText(platform::DialogKind::Confirmation), QStringLiteral("确认退出觅豹手机号搜索吗?"));
    EXPECT_EQ(Form1, nullptr) << "the windows are gone";
    EXPECT_EQ(folder.read(QStringLiteral("daruzizovavev.ini")), testsupport::gbk("东莞 五金 手机:\r\n佛山 家具 手机:"));
}

} // namespace

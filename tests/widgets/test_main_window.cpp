// The main window's start state, its stored files, the tray and the exit question.
#include "app/ContactSettings.h"
#include "app/Forms.h"
#include "app/Unit1.h"
#include "cleaner/DelIECache.h"
#include "core/Engines.h"
#include "platform/LocalAddress.h"
#include "platform/ProcessSignals.h"
#include "platform/ResultListModel.h"
#include "platform/StatusBar.h"
#include "platform/TrayIcon.h"
#include "support/Dialogs.h"
#include "support/OrdinaryUser.h"
#include "support/SearchRunHarness.h"
#include "support/TempFolder.h"
#include "support/TickRecorder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QSystemTrayIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QTableView>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::DialogKind;
using platform::DialogResult;
using testsupport::gbk;
using testsupport::whenModalOpens;

namespace {

// Names of the two stored files in the program folder: the keyword store and the progress file.
// The tests write and read them through folder.
const char* const KeywordStore = "daruzizovavev.ini";
const char* const ProgressFile = "vaxophonescan.ini";

// Each test gets its own program folder, dialog recorder and main window. form is reset in
// TearDown, before folder is destroyed, so shut-down writes still find the folder.
class MainWindow : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::DialogRecorder dialogs;
    std::unique_ptr<TForm1> form;

    // The new window is built before the old one is deleted. Tests that need the old window's
    // shut-down writes first therefore reset form themselves.
    TForm1* create()
    {
        form = std::make_unique<TForm1>();
        return form.get();
    }
    void TearDown() override { form.reset(); }
    // The text of status bar panel i of the current window.
    QString panel(int i) const { return form->StatusBar1->panelText(i); }
};

// The status line as the cleaner finds it when "搜索" presses it; the run is stopped there,
// before it asks for a page.
QString statusAsTheCleanerRuns(TForm1* f, testsupport::DialogRecorder& dialogs)
{
    // The local address list is fixed for the run and reset to no override once the press returns.
    platform::setLocalHostAddressesOverride(std::vector<std::string>{"192.0.2.10"});
    Tdelform cleaner;
    QString seen;
    // When the cleaner's button is pressed, panel 6 is recorded and 终止 is pressed, so the run
    // stops before it asks for a page.
    QObject::connect(cleaner.SpeedButton4, &QToolButton::pressed, f, [&] {
        seen = f->StatusBar1->panelText(6);
        f->SpeedButton3->click();
    });
    // No pause before the run starts.
    f->StartPauseMs = 0;
    // The next dialog is answered with Ok and the text "0".
    dialogs.answer(DialogResult::Ok, QStringLiteral("0"));
    f->SpeedButton2->click();
    platform::setLocalHostAddressesOverride(std::nullopt);
    return seen;
}

TEST_F(MainWindow, StartsAsDesignedWithoutStoredFiles)
{
    TForm1* f = create();
    EXPECT_EQ(Form1, f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("『觅豹手机号搜索』 V2.2  —主页: ") + contact::HomePage +
                                    QStringLiteral(" 电话: ") + contact::Telephone);

    struct Button {
        QToolButton* button;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {f->SpeedButton2, "搜索", "开始手机搜索"},  {f->SpeedButton3, "终止", "终止手机搜索"},
        {f->SpeedButton5, "保存", "保存搜索结果"},  {f->SpeedButton8, "进程", "保存搜索进程"},
        {f->SpeedButton6, "创建", "创建搜索文件"},  {f->SpeedButton1, "合并", "合并手机列表"},
        {f->SpeedButton4, "主页", "访问软件网站"},  {f->SpeedButton9, "关于", "关于本软件"},
        {f->SpeedButton10, "退出", "退出软件系统"},
    };
    // The buttons stand left to right from x 2, each 55 wide and 56 apart. The ninth starts at 2 +
    // 8 × 56 = 450.
    int x = 2;
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_TRUE(b.button->isEnabled()) << b.caption;
        EXPECT_TRUE(b.button->autoRaise()) << b.caption;
        EXPECT_EQ(b.button->geometry(), QRect(x, 2, 55, 23)) << b.caption;
        EXPECT_FALSE(b.button->icon().isNull()) << b.caption;
        x += 56;
    }

    EXPECT_EQ(f->SpinEdit1->value(), 8);
    EXPECT_EQ(f->Speed(), 8);
    EXPECT_FALSE(f->CheckBox1->isChecked());
    EXPECT_EQ(f->CheckBox1->text(), QStringLiteral("去重"));
    ASSERT_EQ(f->ComboBox1->count(), 4);
    // The four engine entries come from the core list in the same order, and the first one is the
    // default.
    const auto items = core::EngineBoxItems();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->ComboBox1->itemText(i), QString::fromStdString(items[i]));
    EXPECT_EQ(f->ComboBox1->currentText(), QString::fromStdString(core::DefaultEngineSelector()));
    EXPECT_EQ(f->ComboBox1->currentText(), f->ComboBox1->itemText(0));

    EXPECT_EQ(f->ListModel->rowCount(), 0);
    EXPECT_EQ(f->ListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("手机号码列表"));
    EXPECT_EQ(f->ListView1->columnWidth(0), 229);

    // With no stored file, the built-in list of 11 keyword lines is shown.
    EXPECT_EQ(f->keywordLineCount(), 11);
    EXPECT_EQ(f->Memo2->toPlainText().split(QLatin1Char('\n')).first(), QStringLiteral("深圳 机械 手机:"));
    EXPECT_EQ(f->Memo2->toPlainText().split(QLatin1Char('\n')).at(10), QStringLiteral("广州 招聘 手机:"));

    // Panels 0, 2 and 4 hold labels, and the value panels after them start empty.
    const char* panels[] = {"总数：", "", "进程：", "", "手机：", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panel(i), QString::fromUtf8(panels[i])) << i;
    EXPECT_EQ(panel(6), QStringLiteral("QQ:") + contact::SupportQQ + QStringLiteral(" MSN:") + contact::Messenger);

    // While the window shows, "show" is disabled and "minimise" enabled. The tray tests check that
    // the two swap.
    EXPECT_FALSE(f->N17->isEnabled());
    EXPECT_TRUE(f->N18->isEnabled());
    EXPECT_TRUE(f->N22->isSeparator());

    EXPECT_FALSE(f->Timer1->isActive());
    EXPECT_EQ(f->Timer1->interval(), 8000);
    EXPECT_FALSE(f->Timer2->isActive());
    EXPECT_EQ(f->Timer2->interval(), 60000);
    EXPECT_TRUE(f->Button1->isHidden());
    EXPECT_TRUE(f->BitBtn1->isHidden());
    EXPECT_TRUE(f->Memo1->isHidden());
    EXPECT_EQ(f->Run.KeywordIndex, 0);
    EXPECT_EQ(f->Run.PageCounter, 0);
    EXPECT_EQ(f->Run.FoundCount, 0);
    EXPECT_FALSE(f->Run.HasNextPage);
    EXPECT_FALSE(f->Run.StopRequested);
    EXPECT_EQ(dialogs.shown().size(), 0);

    // The tray icon is a child of antTaskbarIcon1. The other tray tests find it the same way.
    auto* trayIcon = f->antTaskbarIcon1->findChild<QSystemTrayIcon*>();
    ASSERT_NE(trayIcon, nullptr);
    struct Text {
        const char* what;
        QString shown;
        const char* expected;
    } texts[] = {
        {"speed label", f->Label2->text(), "搜索速度[秒]："},
        {"engine label", f->Label1->text(), "搜索引擎："},
        {"tray icon hint", trayIcon->toolTip(), "『觅豹手机号搜索』 V2.2"},
        {"N17", f->N17->text(), "显示主程序(&S)"},
        {"N18", f->N18->text(), "最小化显示(&M)"},
        {"N19", f->N19->text(), "与我们联系(&L)"},
        {"N20", f->N20->text(), "访问岑渺主页(&V)"},
        {"N21", f->N21->text(), "关于本软件(&A)"},
        {"N23", f->N23->text(), "退 出(&Exit)"},
        {"status line as the cleaner runs", statusAsTheCleanerRuns(f, dialogs), "清空IE数据..."},
    };
    // A braced list evaluates its entries left to right, so the cleaner run starts only after the
    // other texts have been read.
    for (const auto& t : texts)
        EXPECT_EQ(t.shown, QString::fromUtf8(t.expected)) << t.what;
}

TEST_F(MainWindow, ResizingStretchesAllButTheKeywordListWidthAndResultHeight)
{
    TForm1* f = create();
    f->show();
    // The places before the resize. The checks below compare against them.
    const QRect memo = f->Panel3->geometry();
    const QRect list = f->Panel1->geometry();
    const QRect combo = f->ComboBox1->geometry();
    const QRect browser = f->Panel10->geometry();
    // 200 pixels wider and 100 higher. The keyword panel keeps its width of 233 and takes the
    // extra height; the result list keeps its height of 139 and takes the extra width.
    f->resize(f->width() + 200, f->height() + 100);
    EXPECT_EQ(f->Panel3->width(), 233);
    EXPECT_EQ(f->Panel3->height(), memo.height() + 100);
    EXPECT_EQ(f->Panel1->height(), 139);
    EXPECT_EQ(f->Panel1->width(), list.width() + 200);
    EXPECT_EQ(f->ComboBox1->width(), combo.width() + 200);
    EXPECT_EQ(f->Panel10->width(), browser.width() + 200);
    EXPECT_EQ(f->Panel10->height(), browser.height() + 100);
    EXPECT_EQ(f->CoolBar1->width(), f->width());
    // The last status panel reaches to within a few pixels of the right edge.
    EXPECT_EQ(f->StatusBar1->panel(6)->geometry().right() + 2 >= f->width() - 2, true);
}

TEST_F(MainWindow, SpeedIsReadAsAWholeNumberFromOneToAThousand)
{
    TForm1* f = create();
    struct Case {
        const char* text;
        int speed;
    } cases[] = {{"0", 1}, {"", 1}, {"5000", 1000}, {"1", 1}, {"1000", 1000}, {"37", 37}, {"abc", 1}, {"-3", 1}};
    for (const auto& c : cases) {
        // The text is set directly in the line edit, past the spin box's own checks, so Speed()
        // has to read the text itself.
        f->SpinEdit1->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(f->Speed(), c.speed) << c.text;
    }
}

TEST_F(MainWindow, TimerTicksNeverComeBeforeTheirInterval)
{
    using testsupport::TickRecorder;
    TForm1* f = create();
    // A coarse timer drops the part of a millisecond of its start and rounds the rest to a
    // multiple of four: most of its starts put every later tick a little early.
    const std::chrono::milliseconds interval(45);
    const int starts = 6;
    const size_t ticksPerStart = 2;
    struct Case {
        const char* name;
        QTimer* timer;
        std::function<void()> beforeTick;
    } cases[] = {
        // The browser holds no document: each poll tick leaves the timer running.
        {"poll timer", f->Timer1, {}},
        // The run moves a page on between watchdog ticks, so the watchdog never steps in.
        {"watchdog", f->Timer2, [f] { ++f->Run.PageCounter; }},
    };
    for (const auto& c : cases) {
        // The short interval replaces the designed one for the rest of this test.
        c.timer->setInterval(int(interval.count()));
        for (int start = 1; start <= starts; ++start) {
            TickRecorder ticks(c.timer);
            QEventLoop loop;
            // The loop ends once two ticks have been recorded. Any step the case needs runs before
            // each tick's check.
            ticks.beforeTick = [&](TickRecorder::Clock::time_point) {
                if (c.beforeTick)
                    c.beforeTick();
                if (ticks.ticks.size() == ticksPerStart)
                    loop.quit();
            };
            // This ends the loop after ten seconds if the ticks do not come. The size check then
            // fails instead of hanging.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            // The time is taken just before start(), so it can only be earlier than the timer's
            // own start.
            const auto switchedOn = TickRecorder::Clock::now();
            c.timer->start();
            // A loop that sleeps until its next event sees each tick the moment it comes.
            loop.exec();
            c.timer->stop();
            ASSERT_EQ(ticks.ticks.size(), ticksPerStart) << c.name;
            // Tick k + 1 must come at least (k + 1) intervals after the start: 45 ms for the first
            // and 90 ms for the second.
            for (size_t k = 0; k < ticksPerStart; ++k)
                EXPECT_GE(ticks.ticks[k] - switchedOn, interval * (k + 1))
                    << c.name << ", start " << start << ", tick " << k + 1;
        }
    }
    // No end step ran: the watchdog never pressed the page step.
    EXPECT_FALSE(folder.exists(QString::fromUtf8(ProgressFile)));
}

// A result page with count numbers that begin with 13, one to a line, from first on.
std::vector<std::string> pageOfNumbers(int first, int count)
{
    // Each line holds "13" followed by 100000000 + i. For i = 0 that gives 13100000000, eleven
    // digits.
    std::vector<std::string> lines;
    for (int i = first; i < first + count; ++i)
        lines.push_back("联系人 13" + std::to_string(100000000 + i));
    return lines;
}

// Lists a page's numbers the way a run does: through number extraction into the result list.
void listPage(TForm1* f, const std::vector<std::string>& lines)
{
    // The three prefixes are set as a run sets them. ExtractMobileNumbers reads Run.PageLines,
    // which are cleared after use so no later call sees them.
    f->Run.Prefix1 = "13";
    f->Run.Prefix2 = "15";
    f->Run.Prefix3 = "18";
    f->Run.PageLines = lines;
    f->ExtractMobileNumbers();
    f->Run.PageLines.clear();
}

TEST_F(MainWindow, SpeedBoxTakesAnyWholeNumberAndMovesItIntoRangeOnLeaving)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // The spin box's own line edit, whose text is what the user sees.
    QLineEdit* edit = f->SpinEdit1->findChild<QLineEdit*>();
    struct Case {
        const char* typed;
        const char* shown; // while the box has the focus
        int speed;         // read then, and the box's value once it has lost the focus
    } cases[] = {
        {"5000", "5000", 1000}, {"0", "0", 1}, {"", "", 1}, {"-3", "-3", 1},
        {"1000", "1000", 1000}, {"37", "37", 37}, {"1x2", "12", 12}, // only digits are taken
    };
    for (const auto& c : cases) {
        // Select all and Delete empty the box, so the typed text stands alone.
        f->SpinEdit1->setFocus();
        f->SpinEdit1->selectAll();
        QTest::keyClick(f->SpinEdit1, Qt::Key_Delete);
        QTest::keyClicks(f->SpinEdit1, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(f->Speed(), c.speed) << c.typed;
        // Tab takes the focus away. The value is then moved into range and the text redrawn as
        // that value.
        QTest::keyClick(f->SpinEdit1, Qt::Key_Tab);
        EXPECT_FALSE(f->SpinEdit1->hasFocus()) << c.typed;
        EXPECT_EQ(f->SpinEdit1->value(), c.speed) << c.typed;
        EXPECT_EQ(edit->text(), QString::number(c.speed)) << c.typed;
    }
    // The arrows step within the range as before.
    f->SpinEdit1->setFocus();
    // The last case left 12, and one step down gives 11.
    QTest::keyClick(f->SpinEdit1, Qt::Key_Down);
    EXPECT_EQ(f->SpinEdit1->value(), 11);
}

// The speed box keeps its 41 pixels and shows every digit of what it holds: a box that
// shows "000" for 1000 tells the user the opposite.
TEST_F(MainWindow, SpeedBoxShowsEveryDigitOfItsValue)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QSpinBox* box = f->SpinEdit1;
    QLineEdit* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The box keeps its designed size of 41 by 21 pixels, so every digit has to fit in that width.
    EXPECT_EQ(box->geometry(), QRect(88, 3, 41, 21));
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* shown;
    } cases[] = {
        {"1 set", [box] { box->setValue(1); }, "1"},
        {"100 set", [box] { box->setValue(100); }, "100"},
        {"1000 set", [box] { box->setValue(1000); }, "1000"},
        {"1000 typed",
         [box] {
             box->selectAll();
             QTest::keyClicks(box, QStringLiteral("1000"));
         },
         "1000"},
        {"5000 typed and brought into range",
         [box] {
             box->selectAll();
             QTest::keyClicks(box, QStringLiteral("5000"));
             QTest::keyClick(box, Qt::Key_Return);
         },
         "1000"},
        {"999 stepped up", [box] { box->setValue(999); QTest::keyClick(box, Qt::Key_Up); }, "1000"},
    };
    for (const auto& c : cases) {
        box->setFocus();
        c.set();
        // The cursor is moved to the end without a selection.
        edit->end(false); // the cursor after the last digit, as typing leaves it
        // Events are processed so the line edit lays out and scrolls before it is measured.
        QCoreApplication::processEvents();
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.name;
        // QLineEdit keeps 2 pixels on either side of its text; the cursor after the last
        // digit takes one more.
        const QRect textArea = edit->contentsRect().marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
        // The text's width plus one pixel for the cursor must fit the text area. If it does not,
        // the line edit scrolls its first digits out of view.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 1, textArea.width())
            << c.name << ": a text area of " << textArea.width() << " pixels in " << edit->font().family().toStdString()
            << " " << edit->font().pixelSize() << "px";
        // Nothing is scrolled off: the first digit stands at the left edge of the text.
        EXPECT_EQ(edit->cursorPositionAt(QPoint(textArea.left() + 1, edit->height() / 2)), 0) << c.name;
    }
    // Still read at a glance.
    EXPECT_GE(QFontInfo(edit->font()).pixelSize(), 10);
    // Both arrows stay wide enough to take a click.
    QStyleOptionSpinBox option;
    // The style option is built by hand with both arrows enabled, so subControlRect gives each
    // arrow as it is drawn.
    option.initFrom(box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    box->setValue(500);
    // The box starts at 500. A click on the up arrow gives 501, and a click on the down arrow
    // brings it back to 500.
    for (auto [control, after] : {std::pair{QStyle::SC_SpinBoxUp, 501}, std::pair{QStyle::SC_SpinBoxDown, 500}}) {
        const QRect arrow = box->style()->subControlRect(QStyle::CC_SpinBox, &option, control, box);
        EXPECT_GE(arrow.width(), 8);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow.center());
        EXPECT_EQ(box->value(), after);
    }
}

TEST_F(MainWindow, TabMovesOnFromTheKeywordListWithoutTypingATab)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    const QString keywords = f->Memo2->toPlainText();
    struct Case {
        const char* name;
        Qt::Key key;
    } cases[] = {{"Tab", Qt::Key_Tab}, {"Shift+Tab", Qt::Key_Backtab}};
    for (const auto& c : cases) {
        f->Memo2->setFocus();
        // The cursor is moved into the middle of the list, where a typed tab would change the
        // text.
        f->Memo2->moveCursor(QTextCursor::Down); // in the middle of the list
        QTest::keyClick(f->Memo2, c.key);
        EXPECT_FALSE(f->Memo2->hasFocus()) << c.name;
        EXPECT_EQ(f->Memo2->toPlainText(), keywords) << c.name;
    }
    // No line was added or split.
    EXPECT_EQ(f->keywordLineCount(), 11);
}

TEST_F(MainWindow, TheToolButtonsAreNoKeyboardStop)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    const QList<QToolButton*> toolButtons = {f->SpeedButton2, f->SpeedButton3, f->SpeedButton5,
                                             f->SpeedButton8, f->SpeedButton6, f->SpeedButton1,
                                             f->SpeedButton4, f->SpeedButton9, f->SpeedButton10};
    // The keyboard runs through the settings row and the two lists, one step per list
    // whatever the result list holds; one step past either end of that run lands on no tool
    // button.
    struct Case {
        const char* name;
        Qt::Key key;
        QWidget* start;
        QList<QWidget*> order;
    } cases[] = {
        {"Tab", Qt::Key_Tab, f->SpinEdit1, {f->CheckBox1, f->ComboBox1, f->ListView1, f->Memo2}},
        {"Shift+Tab", Qt::Key_Backtab, f->Memo2, {f->ListView1, f->ComboBox1, f->CheckBox1, f->SpinEdit1}},
    };
    struct Listed {
        const char* name;
        int rows;
        int currentRow; // -1: none
    } lists[] = {
        {"an empty list", 0, -1},
        {"a page of numbers, on its first row", 40, 0},
        {"a page of numbers, on a middle row", 40, 20},
        {"a page of numbers, on its last row", 40, 39},
    };
    // Every list state is tried in both directions. A current row is set first where the case has
    // one.
    for (const auto& l : lists) {
        f->ListModel->clear();
        listPage(f, pageOfNumbers(0, l.rows));
        ASSERT_EQ(f->ListModel->rowCount(), l.rows) << l.name;
        for (const auto& c : cases) {
            if (l.currentRow >= 0)
                f->ListView1->setCurrentIndex(f->ListModel->index(l.currentRow, 0));
            c.start->setFocus();
            // The loop runs one press past the last expected widget. That last press is only
            // checked for landing on no tool button.
            for (int i = 0; i <= c.order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), c.key);
                QWidget* now = QApplication::focusWidget();
                if (i < c.order.size()) {
                    EXPECT_EQ(now, c.order[i]) << l.name << ", " << c.name << " " << i + 1 << ": the focus is on a "
                                               << (now ? now->metaObject()->className() : "nothing");
                }
                for (QToolButton* b : toolButtons)
                    EXPECT_NE(now, b) << b->text().toStdString() << " took the focus by " << c.name << " on " << l.name;
            }
            // Passing through the list leaves its current row where it was.
            if (l.currentRow >= 0) {
                EXPECT_EQ(f->ListView1->currentIndex().row(), l.currentRow)
                    << l.name << ": " << c.name << " passes through the list without moving its row";
            }
        }
    }
    // NoFocus keeps both Tab and clicks from giving any tool button the focus.
    for (QToolButton* b : toolButtons)
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    // A click leaves the focus where it was.
    f->Memo2->setFocus();
    // A click on 终止 with no run going must leave the focus in the keyword list.
    QTest::mouseClick(f->SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(f->Memo2->hasFocus());
}

TEST_F(MainWindow, TheArrowsMoveAmongTheResultRows)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    listPage(f, pageOfNumbers(0, 3));
    ASSERT_EQ(f->ListModel->rowCount(), 3);
    f->ComboBox1->setFocus();
    // By the Tab order above, the next stop after the engine box is the result list.
    QTest::keyClick(f->ComboBox1, Qt::Key_Tab);
    ASSERT_TRUE(f->ListView1->hasFocus());
    struct Step {
        Qt::Key key;
        int row; // the current row after the key
    } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, // no wrap past the last row
        {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0},
    };
    int n = 0;
    for (const auto& s : steps) {
        ++n;
        QTest::keyClick(f->ListView1, s.key);
        EXPECT_EQ(f->ListView1->currentIndex().row(), s.row) << "key " << n;
        EXPECT_TRUE(f->ListView1->hasFocus()) << "key " << n;
    }
}

TEST_F(MainWindow, HomeAndEndGoToTheFirstAndLastRowAndShowIt)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // 40 rows are more than the view shows, so Home and End have to scroll.
    listPage(f, pageOfNumbers(0, 40)); // far more rows than the list shows at once
    ASSERT_EQ(f->ListModel->rowCount(), 40);
    QTableView* list = f->ListView1;
    auto rowInView = [list](int row) {
        return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
    };
    list->setFocus();
    list->setCurrentIndex(f->ListModel->index(0, 0));
    list->scrollToTop();
    ASSERT_FALSE(rowInView(39)) << "the list must scroll for this test";
    struct Step {
        const char* name;
        Qt::Key key;
        int row; // the current, selected row after the key
    } steps[] = {
        {"End from the first row", Qt::Key_End, 39},   {"End on the last row", Qt::Key_End, 39},
        {"Home from the last row", Qt::Key_Home, 0},   {"Home on the first row", Qt::Key_Home, 0},
        {"Down", Qt::Key_Down, 1},                     {"End from the second row", Qt::Key_End, 39},
        {"Up", Qt::Key_Up, 38},                        {"Home from a row near the end", Qt::Key_Home, 0},
    };
    for (const auto& s : steps) {
        QTest::keyClick(list, s.key);
        EXPECT_EQ(list->currentIndex().row(), s.row) << s.name;
        EXPECT_EQ(list->currentIndex().column(), 0) << s.name;
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        // Exactly one row is selected, and it is the current row.
        EXPECT_TRUE(selected.size() == 1 && selected.first().row() == s.row) << s.name;
        EXPECT_TRUE(rowInView(s.row)) << s.name << ": row " << s.row << " is scrolled out of view";
        EXPECT_TRUE(list->hasFocus()) << s.name;
    }
}

// The list as drawn, its rows only (no header).
QImage listRows(QTableView* list)
{
    // Only the viewport is grabbed, so the header never counts as a difference.
    return list->viewport()->grab().toImage();
}

// Whether two pictures of the list differ inside the rectangle, and outside it.
std::pair<bool, bool> differences(const QImage& a, const QImage& b, const QRect& inside)
{
    // Each pixel of a is compared with b, and the first difference inside or outside the rectangle
    // sets that flag. Both pictures are grabbed from the same list, so they have the same size.
    bool in = false, out = false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                (inside.contains(x, y) ? in : out) = true;
    return {in, out};
}

TEST_F(MainWindow, TheResultListMarksItsCurrentRowWhileItHasTheKeyboard)
{
    TForm1* f = create();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QTableView* list = f->ListView1;
    auto rowInView = [list](int row) {
        return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
    };
    // A sentinel. The case's marked row is then found at run time as the first row that lies whole
    // in the view.
    const int TopRowInView = -1; // the first row shown whole
    struct Case {
        const char* name;
        std::function<void()> fill; // the list's rows and current row before the keyboard comes
        int markedRow;              // the row current and marked while the list has the keyboard
        bool scrolls;               // the list scrolls to show it
    } cases[] = {
        {"a few rows, none current", [f] { listPage(f, pageOfNumbers(0, 5)); }, 0, false},
        {"a current row in view",
         [f, list] {
             listPage(f, pageOfNumbers(0, 5));
             list->setCurrentIndex(f->ListModel->index(3, 0));
         },
         3, false},
        // A run shows its last rows; the mark comes where the user looks.
        {"a list scrolled to its last rows, none current", [f] { listPage(f, pageOfNumbers(0, 40)); }, TopRowInView,
         false},
        {"a current row scrolled out of view",
         [f, list] {
             listPage(f, pageOfNumbers(0, 40));
             list->setCurrentIndex(f->ListModel->index(3, 0));
             list->scrollToBottom();
         },
         3, true},
        // A new run empties the list; its first page brings rows but no current row.
        {"a list emptied and filled again after a row was current",
         [f, list] {
             listPage(f, pageOfNumbers(0, 5));
             list->setCurrentIndex(f->ListModel->index(2, 0));
             f->ListModel->clear();
             listPage(f, pageOfNumbers(10, 5));
         },
         0, false},
    };
    for (const auto& c : cases) {
        f->ListModel->clear();
        c.fill();
        f->ComboBox1->setFocus();
        QCoreApplication::processEvents();
        int markedRow = c.markedRow;
        // The loop only runs for the sentinel and stops at the first row whose rectangle lies
        // inside the viewport.
        for (int row = 0; markedRow == TopRowInView && row < f->ListModel->rowCount(); ++row) {
            if (rowInView(row))
                markedRow = row;
        }
        if (c.markedRow == TopRowInView) {
            // A row above 0 shows that the list really is scrolled down.
            ASSERT_GT(markedRow, 0) << c.name << ": the list must scroll for this case";
        }
        // The picture before the keyboard comes, while the focus is on the engine box.
        const QImage before = listRows(list);
        QTest::keyClick(f->ComboBox1, Qt::Key_Tab);
        ASSERT_TRUE(list->hasFocus()) << c.name;
        EXPECT_EQ(list->currentIndex().row(), markedRow) << c.name;
        EXPECT_TRUE(rowInView(markedRow)) << c.name << ": row " << markedRow << " is out of view";
        QCoreApplication::processEvents();
        const QImage marked = listRows(list);
        // Tab takes the keyboard away again. The mark must show as a difference inside the current
        // row only.
        QTest::keyClick(list, Qt::Key_Tab);
        ASSERT_FALSE(list->hasFocus()) << c.name;
        QCoreApplication::processEvents();
        const QImage after = listRows(list);
        const auto [inRow, elsewhere] = differences(marked, after, list->visualRect(list->currentIndex()));
        EXPECT_TRUE(inRow) << c.name << ": nothing marks row " << markedRow << " while the list has the keyboard";
        EXPECT_FALSE(elsewhere) << c.name << ": the keyboard changed the list outside its current row";
        // When the list did not have to scroll, it looks exactly as it did before the keyboard
        // came.
        if (!c.scrolls) {
            EXPECT_EQ(after, before) << c.name << ": the list looks other than before the keyboard came";
        }
        // The arrows start from the marked row.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().row(), markedRow + 1) << c.name;
    }
}

// CR, LF and CR LF each end a line, and the store is written back with CR LF. "北京\n上海\n\n广州" gives
// four lines, the third empty. Its last line has no break and keeps none. Bytes that are not valid
// GBK come back byte for byte.
TEST_F(MainWindow, KeywordStoreIsReadWithEveryLineEndAndWrittenBackWithCrLf)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int lines;
        QByteArray writtenBack;
    } cases[] = {
        {"crlf", gbk("北京 机械 手机:\r\n上海\r\n"), 2, gbk("北京 机械 手机:\r\n上海\r\n")},
        {"lf only", gbk("北京\n上海\n\n广州"), 4, gbk("北京\r\n上海\r\n\r\n广州")},
        {"cr only", gbk("北京\r上海\r"), 2, gbk("北京\r\n上海\r\n")},
        {"empty file", QByteArray(), 0, QByteArray()},
        // Bytes that read as no character come back as they were.
        {"bytes of no character", QByteArray("A\x80" "B\r\nC\xFF" "D\r\nH\xA1\xA0I\r\n\xB1"), 4,
         QByteArray("A\x80" "B\r\nC\xFF" "D\r\nH\xA1\xA0I\r\n\xB1")},
        {"a lead byte before a digit", QByteArray("\x81" "1 abc\r\n"), 1, QByteArray("\x81" "1 abc\r\n")},
        {"a lead byte before a line feed", QByteArray("\x81\nx"), 2, QByteArray("\x81\r\nx")},
    };
    for (const auto& c : cases) {
        folder.write(QString::fromUtf8(KeywordStore), c.bytes);
        TForm1* f = create();
        EXPECT_EQ(f->keywordLineCount(), c.lines) << c.name;
        // The file on disk changes after the start. The shut-down write must still restore the
        // list held in memory.
        folder.write(QString::fromUtf8(KeywordStore), "changed behind the program's back");
        form.reset(); // shut-down writes the store
        EXPECT_EQ(folder.read(QString::fromUtf8(KeywordStore)), c.writtenBack) << c.name;
    }
}

TEST_F(MainWindow, KeywordLinesFollowEveryEditOfTheList)
{
    TForm1* f = create();
    ASSERT_EQ(f->keywordLineCount(), 11);
    // keywordLine returns the line's GBK bytes.
    EXPECT_EQ(f->keywordLine(10), gbk("广州 招聘 手机:").toStdString());

    QTextCursor cursor(f->Memo2->document());
    // The built-in text ends with a line break, so text inserted at its end forms a twelfth line.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("东莞 模具"));
    EXPECT_EQ(f->keywordLineCount(), 12);
    EXPECT_EQ(f->keywordLine(11), gbk("东莞 模具").toStdString());

    // Undo removes the inserted line, and the count follows.
    f->Memo2->undo();
    EXPECT_EQ(f->keywordLineCount(), 11);
    cursor.setPosition(0);
    cursor.insertText(QStringLiteral("头一行\n"));
    EXPECT_EQ(f->keywordLine(0), gbk("头一行").toStdString());
    EXPECT_EQ(f->keywordLine(1), gbk("深圳 机械 手机:").toStdString());
    f->Memo2->setPlainText(QString());
    EXPECT_EQ(f->keywordLineCount(), 0);
    // An index past the last line gives an empty string.
    EXPECT_EQ(f->keywordLine(0), "");
}

TEST_F(MainWindow, KeywordStoreIsWrittenOnlyAtShutDown)
{
    TForm1* f = create();
    EXPECT_FALSE(folder.exists(QString::fromUtf8(KeywordStore)));
    f->Memo2->setPlainText(QStringLiteral("一\n二"));
    // Saving the progress does not write the keyword store.
    f->SpeedButton8->click();
    EXPECT_FALSE(folder.exists(QString::fromUtf8(KeywordStore)));
    form.reset();
    EXPECT_EQ(folder.read(QString::fromUtf8(KeywordStore)), gbk("一\r\n二"));
}

TEST_F(MainWindow, KeywordStoreThatCannotBeWrittenIsDroppedSilently)
{
    QDir(folder.path()).mkdir(QString::fromUtf8(KeywordStore)); // a folder stands in its place
    create();
    form.reset();
    EXPECT_EQ(dialogs.shown().size(), 0);
}

TEST_F(MainWindow, AKeywordStoreThatCouldNotBeReadIsLeftAsItIsAtExit)
{
    // As the administrator the unreadable file would still be read, so the test runs again as an
    // ordinary user and only that run's exit code is checked.
    if (::geteuid() == 0) {
        // The administrator reads every file: the test runs again as an ordinary user.
        EXPECT_EQ(testsupport::rerunAsOrdinaryUser(
                      QStringLiteral("MainWindow.AKeywordStoreThatCouldNotBeReadIsLeftAsItIsAtExit")),
                  0);
        return;
    }
    const QByteArray list = gbk("甲 手机:\r\n乙 手机:\r\n");
    folder.write(QString::fromUtf8(KeywordStore), list);
    // A valid progress file. It must stay unread once the store has failed.
    folder.write(QString::fromUtf8(ProgressFile), "e\r\n3\r\nqcyes\r\n20\r\n");
    const QByteArray store = QFile::encodeName(folder.file(QString::fromUtf8(KeywordStore)));
    ASSERT_EQ(::chmod(store.constData(), 0200), 0); // the user may write it, not read it
    TForm1* f = create();
    // The failed read shows the error box with the full path and a final period.
    EXPECT_EQ(dialogs.lastText(DialogKind::Error),
              QStringLiteral("Cannot open file ") + folder.file(QString::fromUtf8(KeywordStore)) + QLatin1Char('.'));
    EXPECT_EQ(f->keywordLineCount(), 11) << "the built-in list is shown";
    // The progress file would set the speed to 20. The speed stays 8, so the progress file was not
    // read.
    EXPECT_EQ(f->Speed(), 8) << "the progress file is not read";
    f->Memo2->appendPlainText(QStringLiteral("丙 手机:"));
    // The window closes with one more line in the list. The store is then read back after
    // restoring read access.
    form.reset();
    ASSERT_EQ(::chmod(store.constData(), 0600), 0);
    EXPECT_EQ(folder.read(QString::fromUtf8(KeywordStore)), list);
    // No other file was left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(MainWindow, AWritePastTheFileSizeLimitIsAnErrorNotTheEnd)
{
    const QByteArray progress = "e\r\n3\r\nqcno\r\n8\r\n";
    const QByteArray list = gbk("甲 手机:\r\n");
    folder.write(QString::fromUtf8(ProgressFile), progress);
    folder.write(QString::fromUtf8(KeywordStore), list);
    TForm1* f = create();
    // 600 characters of engine text and of keywords make each file longer than 512 bytes.
    f->ComboBox1->setEditText(QString(600, QLatin1Char('e')));
    f->Memo2->setPlainText(QString(600, QLatin1Char('k')));

    // The signal's default action would end the process, this test with it.
    std::signal(SIGXFSZ, SIG_DFL);
    // The default action is restored first, so the test shows that ignoreFileSizeLimitSignal
    // itself turns the signal off.
    platform::ignoreFileSizeLimitSignal();
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // A limit of 512 bytes, with the hard limit kept, so the old limit can be put back.
    const rlimit small{512, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    f->SpeedButton8->click(); // "进程"
    form.reset();             // exit: the keyword store
    ::setrlimit(RLIMIT_FSIZE, &old);

    // The error box shows the I/O error number.
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("I/O error 27."));
    EXPECT_EQ(dialogs.count(DialogKind::Message), 0) << "no confirmation";
    // Both files keep their earlier content: a write over the limit leaves no cut-off file behind.
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), progress);
    EXPECT_EQ(folder.read(QString::fromUtf8(KeywordStore)), list);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing is left beside them";
}

// What one progress file must set on start: the engine text, keyword index, dedupe box and speed,
// and the error text shown, if any.
struct ProgressCase {
    const char* name;
    QByteArray file;
    QString engine;
    int keywordIndex;
    bool dedupe;
    int speed;
    QString error; // empty: none
};

TEST_F(MainWindow, ProgressFileIsAppliedLineByLineUntilALineFails)
{
    // The lines are read in order: engine, keyword index, "qcyes" for dedupe, then speed. Only
    // "qcyes" itself turns dedupe on. The speed is moved into range, and a leading blank is
    // accepted but a trailing one is an error. A failing line stops the reading, so later lines
    // keep their defaults. A last line without a break is still read. An error quotes at most 255
    // characters followed by "...".
    const ProgressCase cases[] = {
        {"plain", "http://e\r\n6\r\nqcyes\r\n12\r\n", "http://e", 6, true, 12, {}},
        {"lf only and extra lines", "http://e\n3\nqcno\n9\nmore\nlines\n", "http://e", 3, false, 9, {}},
        {"minus one", "x\r\n-1\r\nqcyes\r\n8\r\n", "x", -1, true, 8, {}},
        {"minus five", "x\r\n-5\r\nqcno\r\n8\r\n", "x", -5, false, 8, {}},
        {"empty engine line", "\r\n2\r\nqcno\r\n8\r\n", "", 2, false, 8, {}},
        {"QCYES", "x\r\n1\r\nQCYES\r\n8\r\n", "x", 1, false, 8, {}},
        {"qcyes with blank", "x\r\n1\r\nqcyes \r\n8\r\n", "x", 1, false, 8, {}},
        {"yes", "x\r\n1\r\nyes\r\n8\r\n", "x", 1, false, 8, {}},
        {"speed 0", "x\r\n1\r\nqcno\r\n0\r\n", "x", 1, false, 1, {}},
        {"speed -3", "x\r\n1\r\nqcno\r\n-3\r\n", "x", 1, false, 1, {}},
        {"speed 5000", "x\r\n1\r\nqcno\r\n5000\r\n", "x", 1, false, 1000, {}},
        {"speed leading blank", "x\r\n1\r\nqcno\r\n 12\r\n", "x", 1, false, 12, {}},
        {"speed trailing blank", "x\r\n1\r\nqcyes\r\n12 \r\n", "x", 1, true, 8,
         QStringLiteral("'12 ' is not a valid integer value.")},
        {"bad line 2", "x\r\nabc\r\nqcyes\r\n12\r\n", "x", 0, false, 8,
         QStringLiteral("'abc' is not a valid integer value.")},
        {"one line", "only\r\n", "only", 0, false, 8, QStringLiteral("'' is not a valid integer value.")},
        {"no line end at all", "x\r\n4\r\nqcyes\r\n20", "x", 4, true, 20, {}},
        {"the least index", "x\r\n-2147483648\r\nqcyes\r\n20\r\n", "x", INT32_MIN, true, 20, {}},
        {"a byte of no character", "x\r\n4\xFF\r\nqcyes\r\n20\r\n", "x", 0, false, 8,
         QStringLiteral("'4") + QChar(0xEFFF) + QStringLiteral("' is not a valid integer value.")},
        {"a huge line", "x\r\n" + QByteArray(1 << 20, '9') + "\r\nqcyes\r\n20\r\n", "x", 0, false, 8,
         QLatin1Char('\'') + QString(255, QLatin1Char('9')) + QStringLiteral("...' is not a valid integer value.")},
    };
    // Each case writes its file, clears the recorder and starts a fresh window. The window is
    // reset at the end, so no two windows overlap.
    for (const auto& c : cases) {
        folder.write(QString::fromUtf8(ProgressFile), c.file);
        dialogs.clear();
        TForm1* f = create();
        EXPECT_EQ(f->ComboBox1->currentText(), c.engine) << c.name;
        EXPECT_EQ(f->Run.KeywordIndex, c.keywordIndex) << c.name;
        EXPECT_EQ(f->CheckBox1->isChecked(), c.dedupe) << c.name;
        EXPECT_EQ(f->SpinEdit1->value(), c.speed) << c.name;
        EXPECT_EQ(dialogs.lastText(DialogKind::Error), c.error) << c.name;
        // The progress file never touches the keyword list.
        EXPECT_EQ(f->keywordLineCount(), 11) << c.name;
        form.reset();
    }
}

TEST_F(MainWindow, ProgressFileInEngineTextKeepsChineseAndSurvivesARoundTrip)
{
    TForm1* f = create();
    f->ComboBox1->setEditText(QStringLiteral("  随便 写的 "));
    f->CheckBox1->setChecked(true);
    f->SpinEdit1->setValue(33);
    // The index 7 is stored as 6, and the next start reads 6 back.
    f->Run.KeywordIndex = 7;
    f->SpeedButton8->click();
    EXPECT_EQ(dialogs.lastText(DialogKind::Message), QStringLiteral("已经保存当前手机号搜索进程！"));
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), gbk("  随便 写的 \r\n6\r\nqcyes\r\n33\r\n"));
    form.reset();
    f = create();
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("  随便 写的 "));
    EXPECT_EQ(f->Run.KeywordIndex, 6);
    EXPECT_TRUE(f->CheckBox1->isChecked());
    EXPECT_EQ(f->SpinEdit1->value(), 33);
}

TEST_F(MainWindow, SavingProgressBeforeAnyRunStoresTheReadIndexMinusOne)
{
    TForm1* f = create();
    f->SpeedButton8->click();
    // Before any run the index is 0, so the file holds -1.
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)),
              QByteArray::fromStdString(core::DefaultEngineSelector()) + "\r\n-1\r\nqcno\r\n8\r\n");
    form.reset();
    // The file sets the index to 5, and each save stores 4. A save never changes the index held in
    // memory, so saving twice stores 4 twice.
    folder.write(QString::fromUtf8(ProgressFile), "e\r\n5\r\nqcno\r\n8\r\n");
    f = create();
    f->SpeedButton8->click();
    f->SpeedButton8->click();
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), QByteArray("e\r\n4\r\nqcno\r\n8\r\n"));

    // The speed box emptied by the user stores 1.
    f->SpinEdit1->findChild<QLineEdit*>()->setText(QString());
    // An empty speed box stores 1.
    f->SpeedButton8->click();
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), QByteArray("e\r\n4\r\nqcno\r\n1\r\n"));
}

TEST_F(MainWindow, TheLeastKeywordIndexIsStoredAsANumberTheNextStartReads)
{
    // INT32_MIN is stored as INT32_MIN, not as one less. Were one taken off, the value would wrap,
    // and the next start would read back a different index.
    folder.write(QString::fromUtf8(ProgressFile), "e\r\n-2147483648\r\nqcyes\r\n12\r\n");
    TForm1* f = create();
    f->SpeedButton8->click();
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), QByteArray("e\r\n-2147483648\r\nqcyes\r\n12\r\n"));
    form.reset();
    f = create();
    EXPECT_EQ(dialogs.count(DialogKind::Error), 0);
    EXPECT_EQ(f->Run.KeywordIndex, INT32_MIN);
    EXPECT_TRUE(f->CheckBox1->isChecked());
    EXPECT_EQ(f->SpinEdit1->value(), 12);
}

TEST_F(MainWindow, ProgressThatCannotBeWrittenShowsTheErrorAndNoConfirmation)
{
    TForm1* f = create();
    // The folder is made after the start, so only the save finds it in the file's place.
    QDir(folder.path()).mkdir(QString::fromUtf8(ProgressFile));
    f->SpeedButton8->click();
    EXPECT_EQ(dialogs.count(DialogKind::Message), 0);
    // The error box shows the I/O error number, and no confirmation follows.
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("I/O error 21."));
}

TEST_F(MainWindow, ReadOnlyStoredFilesKeepTheirContent)
{
    folder.write(QString::fromUtf8(ProgressFile), "e\r\n3\r\nqcno\r\n8\r\n");
    folder.write(QString::fromUtf8(KeywordStore), gbk("甲\r\n"));
    // Owner and group may only read the two files.
    for (const char* name : {ProgressFile, KeywordStore})
        QFile::setPermissions(folder.file(QString::fromUtf8(name)), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TForm1* f = create();
    f->Memo2->setPlainText(QStringLiteral("乙"));
    f->SpeedButton8->click();
    // The denied save shows this text and no confirmation.
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("File access denied."));
    EXPECT_EQ(dialogs.count(DialogKind::Message), 0);
    // At shut-down the changed list meets the read-only store, and both files keep their content.
    form.reset();
    EXPECT_EQ(folder.read(QString::fromUtf8(ProgressFile)), QByteArray("e\r\n3\r\nqcno\r\n8\r\n"));
    EXPECT_EQ(folder.read(QString::fromUtf8(KeywordStore)), gbk("甲\r\n"));
}

TEST_F(MainWindow, ProgressFileThatIsAFolderIsNotRead)
{
    // A folder in the progress file's place is passed over with no box. The engine keeps its
    // default.
    QDir(folder.path()).mkdir(QString::fromUtf8(ProgressFile));
    TForm1* f = create();
    EXPECT_EQ(f->ComboBox1->currentText(), QString::fromStdString(core::DefaultEngineSelector()));
    EXPECT_EQ(dialogs.shown().size(), 0);
}

TEST_F(MainWindow, TheResultListShowsTheLastRowOfEveryPage)
{
    TForm1* f = create();
    f->Run.Prefix1 = "13";
    f->Run.Prefix2 = "15";
    f->Run.Prefix3 = "18";
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    // The last row counts as shown if any part of it overlaps the viewport.
    auto lastRowInView = [&] {
        const int last = f->ListModel->rowCount() - 1;
        const QRect row = f->ListView1->visualRect(f->ListModel->index(last, 0));
        return last >= 0 && f->ListView1->viewport()->rect().intersects(row);
    };
    auto processPage = [&](const std::vector<std::string>& lines) {
        f->Run.PageLines = lines;
        f->ExtractMobileNumbers();
        f->Run.PageLines.clear();
    };

    struct Case {
        const char* what;
        int listed;  // rows in the list before the run's pages
        int pages;
        int perPage;
    } cases[] = {
        {"one page of 29 numbers", 0, 1, 29},
        {"eleven pages of 30 numbers", 0, 11, 30},
        {"a page after 10000 rows", 10000, 1, 30},
        {"a page of 3 numbers after a full view", 0, 2, 3},
    };
    for (const auto& c : cases) {
        f->ListModel->clear();
        for (int i = 0; i < c.listed; ++i)
            f->ListModel->append("14" + std::to_string(100000000 + i));
        f->ListModel->showAppended();
        QCoreApplication::processEvents();
        int first = 0;
        for (int page = 0; page < c.pages; ++page) {
            processPage(pageOfNumbers(first, c.perPage));
            first += c.perPage;
            // The last row must be in view as soon as the page is processed, and again after the
            // window is drawn.
            EXPECT_TRUE(lastRowInView()) << c.what << ", page " << page + 1 << ", as the page is processed";
            QCoreApplication::processEvents();
            EXPECT_TRUE(lastRowInView()) << c.what << ", page " << page + 1 << ", once the window is drawn";
        }
        // Every number of every page is listed, after the rows that were there before.
        EXPECT_EQ(f->ListModel->rowCount(), c.listed + c.pages * c.perPage) << c.what;
    }
}

// What the desktop reports of a click on the tray icon: Trigger for the left button,
// Context for the right one.
void clickTrayIcon(TForm1* f, QSystemTrayIcon::ActivationReason reason)
{
    // activated is emitted directly, the way the desktop would report a click.
    auto* icon = f->antTaskbarIcon1->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    Q_EMIT icon->activated(reason);
}

TEST_F(MainWindow, TrayHidesAndShowsTheWindow)
{
    TForm1* f = create();
    f->show();
    clickTrayIcon(f, QSystemTrayIcon::Trigger); // a left click while shown changes nothing
    EXPECT_FALSE(f->N17->isEnabled());
    EXPECT_TRUE(f->N18->isEnabled());
    EXPECT_TRUE(f->isVisible());

    // Minimising to the tray hides the window and swaps which of the two menu entries is enabled.
    f->N18->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->N17->isEnabled());
    EXPECT_FALSE(f->N18->isEnabled());
    f->N18Click(); // twice changes nothing more
    EXPECT_TRUE(f->N17->isEnabled());

    // Showing it again swaps the entries back.
    f->N17->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->N17->isEnabled());
    EXPECT_TRUE(f->N18->isEnabled());
}

TEST_F(MainWindow, MinimisingGoesToTheTrayWhereThereIsOne)
{
    // A notification area is reported as present, whatever the desktop has.
    platform::TrayIcon::setAvailableOverride(true);
    TForm1* f = create();
    f->show();
    f->showMinimized();
    // Two rounds of events, so the minimise is handled and the window is hidden in response.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->N17->isEnabled());
    clickTrayIcon(f, QSystemTrayIcon::Context); // the right button only opens the menu
    EXPECT_FALSE(f->isVisible());
    clickTrayIcon(f, QSystemTrayIcon::Trigger);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isMinimized());
    EXPECT_FALSE(f->N17->isEnabled());
    EXPECT_TRUE(f->N18->isEnabled());

    // Without a notification area nothing could bring it back: it only minimises.
    platform::TrayIcon::setAvailableOverride(false);
    // Without a notification area the window only minimises and stays visible.
    f->showMinimized();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->N17->isEnabled());
    // The override is removed so later tests see the desktop as it is.
    platform::TrayIcon::setAvailableOverride(std::nullopt);
}

TEST_F(MainWindow, EngineBoxKeepsTheCaseTyped)
{
    TForm1* f = create();
    f->show();
    f->ComboBox1->lineEdit()->clear();
    // Upper-case text is typed and confirmed with Return. It must stay as typed.
    QTest::keyClicks(f->ComboBox1->lineEdit(), QStringLiteral("HTTP://WWW.BAIDU.COM"));
    QTest::keyClick(f->ComboBox1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("HTTP://WWW.BAIDU.COM"));
}

TEST_F(MainWindow, ExitAsksAndOnlyYesOrClosingTheQuestionEnds)
{
    struct Case {
        DialogResult answer;
        bool closes;
    } cases[] = {{DialogResult::No, false}, {DialogResult::Yes, true}, {DialogResult::Closed, true}};
    for (const auto& c : cases) {
        // The store is removed first, so its absence afterwards shows whether anything was written
        // before shut-down.
        QFile::remove(folder.file(QString::fromUtf8(KeywordStore)));
        TForm1* f = create();
        f->show();
        dialogs.clear();
        dialogs.answer(c.answer);
        f->SpeedButton10->click();
        ASSERT_EQ(dialogs.count(DialogKind::Confirmation), 1);
        EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("确认"));
        EXPECT_EQ(dialogs.shown().last().text, QStringLiteral("确认退出觅豹手机号搜索吗?"));
        EXPECT_EQ(f->isVisible(), !c.closes);
        // Even when exit closes the window, the store is not written until the window is
        // destroyed.
        EXPECT_FALSE(folder.exists(QString::fromUtf8(KeywordStore)));
        form.reset();
    }
}

TEST_F(MainWindow, ExitFromTheTrayWhileHiddenAsksAndStaysHiddenOnNo)
{
    TForm1* f = create();
    f->show();
    f->N18Click();
    dialogs.answer(DialogResult::No);
    // Exit from the tray menu asks the same question.
    f->N23->trigger();
    EXPECT_EQ(dialogs.count(DialogKind::Confirmation), 1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->N17->isEnabled());
}

// What an open box shows of whom it belongs to.
struct BoxSeen {
    QString text;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    QPoint centre;
    // The icon's cache key, compared with the main window's own icon.
    qint64 icon = 0;
};

BoxSeen seeBox(QMessageBox* box)
{
    // Without a native window there is no transient parent, and null is recorded.
    return {box->text(), box->parentWidget(),
            box->windowHandle() ? box->windowHandle()->transientParent() : nullptr, box->geometry().center(),
            box->windowIcon().cacheKey()};
}

// The real boxes (no test answers) of the main window that open while no window of the
// program is active: each carries the main window's icon, is centred on it and kept above it.
TEST(MainWindowBoxes, BelongToTheMainWindowWhileNoWindowIsActive)
{
    struct Case {
        const char* name;
        std::function<void(TForm1*)> open; // leads to the box; returns once it has closed
        const char* text;
        bool shown; // the main window once the box has closed
    } cases[] = {
        // The prompt closes and leaves no window active; the run goes on from the first line.
        {"right after the start-line prompt closes",
         [](TForm1* f) {
             // The prompt is answered with 5, beyond the single keyword line, so the run shows an
             // error box next.
             whenModalOpens<QInputDialog>([f](QInputDialog* prompt) {
                 EXPECT_EQ(prompt->parentWidget(), f) << "the prompt opens over the active main window";
                 prompt->setTextValue(QStringLiteral("5"));
                 prompt->accept();
             });
             f->SpeedButton2->click();
         },
         "搜索起始行数超过关键字列表行数！", true},
        {"while the window is hidden in the tray",
         [](TForm1* f) {
             f->N18Click();
             f->N23->trigger();
         },
         "确认退出觅豹手机号搜索吗?", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own harness with a one-line keyword list and its own main window.
        testsupport::SearchRunHarness run;
        run.setKeywords({QStringLiteral("深圳 机械 手机:")});
        TForm1* f = run.form();
        // The window is moved off the screen's centre, so a box centred on the window can be told
        // apart from one centred on the screen.
        f->move(30, 20); // away from the screen's centre
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f)) << c.name;
        const QRect place = f->geometry();
        // An empty hook lets the real boxes open.
        platform::setDialogHook({});
        BoxSeen seen;
        whenModalOpens<QMessageBox>([&seen](QMessageBox* box) {
            seen = seeBox(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        c.open(f);
        EXPECT_EQ(seen.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(seen.parent, f) << c.name;
        EXPECT_EQ(seen.transientParent, f->windowHandle()) << c.name;
        EXPECT_EQ(seen.icon, f->windowIcon().cacheKey()) << c.name;
        // The box's centre may lie at most 2 pixels, in x and y together, from the window's
        // centre.
        EXPECT_LE((seen.centre - place.center()).manhattanLength(), 2)
            << c.name << ": centred at " << seen.centre.x() << "," << seen.centre.y() << ", not "
            << place.center().x() << "," << place.center().y();
        EXPECT_EQ(f->isVisible(), c.shown) << c.name;
        // The run has to end within 15 seconds.
        EXPECT_TRUE(run.waitForEnd(15000)) << c.name;
    }
}

// Before its first showing the main window has no place on screen yet: an error box of the
// start stands alone in the screen's centre, where the window then appears.
TEST(MainWindowBoxes, AnErrorAtStartUpStandsAloneInTheScreensCentre)
{
    testsupport::TempFolder folder;
    // The keyword index line cannot be read, so the window's constructor shows the error box.
    folder.write(QString::fromUtf8(ProgressFile), "x\r\nabc\r\nqcyes\r\n12\r\n");
    BoxSeen seen;
    whenModalOpens<QMessageBox>([&seen](QMessageBox* box) {
        seen = seeBox(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The box opens and is dismissed while the constructor runs.
    TForm1 f;
    EXPECT_EQ(seen.text, QStringLiteral("'abc' is not a valid integer value."));
    // The box has no parent, so it stands alone.
    EXPECT_EQ(seen.parent, nullptr);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((seen.centre - centre).manhattanLength(), 2)
        << "centred at " << seen.centre.x() << "," << seen.centre.y() << ", not " << centre.x() << "," << centre.y();
}

} // namespace

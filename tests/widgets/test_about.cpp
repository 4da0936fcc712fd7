// The About window, its link labels and the commands that open the maker's pages.
#include "app/ContactSettings.h"
#include "app/Forms.h"
#include "app/Unit1.h"
#include "app/Unit4.h"
#include "platform/HyperLink.h"
#include "platform/Shell.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

using platform::HyperLink;

namespace {

// Fixture whose main window and About window are shared by every test in the suite: both are built
// once in SetUpTestSuite and deleted in TearDownTestSuite, while the shell hook, the dialog
// recorder and the list of opened addresses are made fresh for each test.
class AboutWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The temporary folder is created before both forms and deleted after them, so it exists
        // for the forms' whole lifetime.
        programFolder = new testsupport::TempFolder();
        main = new TForm1();
        about = new TForm2();
    }
    static void TearDownTestSuite()
    {
        // Deleted in the reverse order of creation.
        delete about;
        delete main;
        delete programFolder;
    }
    // Nothing is ever opened: the addresses are recorded.
    void SetUp() override
    {
        // The lambda captures this, so opened collects only the current test's addresses, and
        // TearDown must clear the hook before the fixture is destroyed.
        platform::setShellHook([this](const QString& address) { opened << address; });
    }
    // Without this reset, a shell call made after the test ends would write into a destroyed
    // fixture through the captured this.
    void TearDown() override { platform::setShellHook({}); }

    // Runs act while the About window is shown by N15Click; act must close it.
    bool whileOpen(std::function<void()> act)
    {
        bool shown = false;
        // A zero-delay timer runs only once N15Click's modal loop is processing events, so shown
        // records the window as it is while being shown modally; act is captured by copy, and
        // shown by reference, which stays valid because N15Click blocks until the window closes.
        QTimer::singleShot(0, about, [&, act] {
            shown = about->isVisible() && about->isModal();
            act();
        });
        // Should act fail to close it, the test still ends.
        QTimer::singleShot(5000, about, [] { about->done(-1); });
        // Blocks until the About window closes, either through act or through the fallback timer
        // above.
        main->N15Click();
        EXPECT_FALSE(about->isVisible());
        // The fallback ends the window with -1, so a result of -1 means act never closed it.
        EXPECT_NE(about->result(), -1) << "the About window did not close";
        return shown;
    }

    // Static so the suite-level setup and teardown can reach them; the forms persist from one test
    // to the next, and each test leaves the About window closed.
    static testsupport::TempFolder* programFolder;
    static TForm1* main;
    static TForm2* about;
    // Tests check dialogs.shown() to confirm that none of their actions showed a dialog.
    testsupport::DialogRecorder dialogs;
    // Filled by the shell hook, in call order; every test starts with it empty.
    QStringList opened;
};

testsupport::TempFolder* AboutWindow::programFolder = nullptr;
TForm1* AboutWindow::main = nullptr;
TForm2* AboutWindow::about = nullptr;

TEST_F(AboutWindow, ShowsNameVersionPicturesAndLinks)
{
    TForm2* f = about;
    // The global Form2 refers to the same object the fixture created, so menu commands and tests
    // act on one window.
    EXPECT_EQ(Form2, f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("关于本软件"));
    EXPECT_EQ(f->size(), QSize(272, 190));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f->windowIcon().isNull());
    // The panel covers the whole client area of the window.
    EXPECT_EQ(f->Panel1->geometry(), f->rect());

    // The two pictures decoded from the program's resources, sized to themselves.
    struct Picture {
        QLabel* label;
        QRect place;
    } pictures[] = {{f->ProgramIcon, {20, 8, 66, 46}}, {f->Image1, {20, 64, 188, 18}}};
    for (const auto& p : pictures) {
        EXPECT_EQ(p.label->geometry(), p.place);
        ASSERT_FALSE(p.label->pixmap().isNull());
        EXPECT_EQ(p.label->pixmap().size(), p.place.size());
    }

    EXPECT_EQ(f->ProductName->text(), QStringLiteral("觅豹手机号搜索"));
    EXPECT_EQ(f->ProductName->pos(), QPoint(104, 16));
    EXPECT_TRUE(f->ProductName->font().bold());
    EXPECT_EQ(f->ProductName->font().pixelSize(), 12);
    EXPECT_EQ(f->ProductName->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(f->Version->text(), QStringLiteral("Ver 2.2"));
    EXPECT_EQ(f->Version->pos(), QPoint(212, 14));
    EXPECT_EQ(f->Version->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(f->Version->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    struct Link {
        HyperLink* link;
        QPoint place;
        QString caption;
        QString target;
    } links[] = {
        {f->cwHyperLink1, {16, 88}, contact::WebSite, contact::WebSite},
        // The second link shows the home page but opens the second web address.
        {f->cwHyperLink3, {16, 108}, contact::HomePage, contact::SecondWebAddress},
        {f->cwHyperLink2, {16, 130}, QStringLiteral("QQ:") + contact::SupportQQ + QStringLiteral(" Tel:") + contact::Telephone,
         QStringLiteral("mailto:") + contact::AboutMail},
    };
    for (const auto& l : links) {
        EXPECT_EQ(l.link->pos(), l.place);
        EXPECT_EQ(l.link->text(), l.caption);
        EXPECT_EQ(l.link->target(), l.target);
        EXPECT_TRUE(l.link->font().bold());
        EXPECT_TRUE(l.link->font().underline());
        EXPECT_EQ(l.link->cursor().shape(), Qt::PointingHandCursor);
        // A link at least as wide as its caption's advance keeps the caption from being clipped.
        EXPECT_GE(l.link->width(), l.link->fontMetrics().horizontalAdvance(l.caption));
    }
    // Without this difference, the second link's target check could not tell the home page from
    // the second address.
    EXPECT_NE(contact::HomePage, contact::SecondWebAddress);

    EXPECT_EQ(f->OKButton->text(), QStringLiteral("确 定"));
    EXPECT_EQ(f->OKButton->geometry(), QRect(207, 156, 50, 25));
    // Being the default button is what lets Enter close the window with Accepted in the next test.
    EXPECT_TRUE(f->OKButton->isDefault());
    EXPECT_EQ(f->OKButton->parentWidget(), f);
}

TEST_F(AboutWindow, OpensModallyAndClosesByOkEnterOrCloseBox)
{
    // Each case reopens the same shared window through whileOpen and closes it one way: the OK
    // button and Enter give Accepted, and the close box gives Rejected.
    struct Case {
        const char* how;
        std::function<void()> close;
        int result;
    } cases[] = {
        {"确 定", [] { about->OKButton->click(); }, QDialog::Accepted},
        {"Enter", [] { QTest::keyClick(about, Qt::Key_Return); }, QDialog::Accepted},
        {"close box", [] { about->close(); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(whileOpen(c.close)) << c.how;
        EXPECT_EQ(about->result(), c.result) << c.how;
    }
    // None of the three ways of closing the window opens an address.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutWindow, EscLeavesItOpen)
{
    // Escape would normally reject a QDialog; here the window must still be visible after both
    // presses.
    bool openAfterEsc = false;
    EXPECT_TRUE(whileOpen([&] {
        // Esc on the window and on the button that has the focus.
        about->OKButton->setFocus();
        QTest::keyClick(about->OKButton, Qt::Key_Escape);
        QTest::keyClick(about, Qt::Key_Escape);
        openAfterEsc = about->isVisible();
        about->OKButton->click();
    }));
    // The Accepted result below comes from the OK click, which shows that neither Escape press had
    // already closed the window with Rejected.
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(about->result(), QDialog::Accepted);
}

// The tray menu stays usable while the About window is open. Its exit question, asked while
// no window is active (a prompt has just closed), belongs to the About window: the window
// manager keeps it on top rather than raising the main window over it.
TEST_F(AboutWindow, ABoxOpenedWhileNoWindowIsActiveBelongsToIt)
{
    // The dialog hook is cleared so the exit question appears as a real QMessageBox that the timer
    // below can find as the active modal widget.
    platform::setDialogHook({});
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QWidget* owner = nullptr;
    QString text;
    EXPECT_TRUE(whileOpen([&] {
        // Shown modal, activated and then hidden, so that when N23 fires no window is active,
        // which the EXPECT below confirms.
        QWidget prompt;
        prompt.setWindowModality(Qt::ApplicationModal);
        prompt.show();
        prompt.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&prompt));
        prompt.hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
        // Fires inside the message box's own modal loop; if no QMessageBox is modal by then, owner
        // and text stay empty and the checks after whileOpen fail.
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                owner = box->parentWidget();
                text = box->text();
                QTest::keyClick(box, Qt::Key_Escape); // 否[&N]: the program goes on
            }
        });
        // Blocks until the box is answered, so the OK click below runs only after the exit was
        // declined.
        main->N23->trigger();
        about->OKButton->click();
    }));
    EXPECT_EQ(text, QStringLiteral("确认退出觅豹手机号搜索吗?"));
    EXPECT_EQ(owner, about);
    // The main window is still visible because the Escape answer declined the exit.
    EXPECT_TRUE(main->isVisible());
    main->hide();
}

TEST_F(AboutWindow, OpensOnlyOnceWhenAskedAgainWhileOpen)
{
    // Counts visible TForm2 top-level windows while the About window is open.
    int windows = 0;
    bool nestedReturned = false;
    EXPECT_TRUE(whileOpen([&] {
        // The tray's "关于本软件(&A)" while the window is open.
        main->N21->trigger();
        nestedReturned = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows += (qobject_cast<TForm2*>(w) && w->isVisible()) ? 1 : 0;
        about->OKButton->click();
    }));
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(windows, 1);
    // Afterwards it opens again as usual, from the tool row.
    bool shownAgain = false;
    // Queued before the click so it runs inside the modal loop that SpeedButton9 starts, and then
    // closes the window again.
    QTimer::singleShot(0, about, [&] {
        shownAgain = about->isVisible();
        about->OKButton->click();
    });
    main->SpeedButton9->click();
    EXPECT_TRUE(shownAgain);
}

TEST_F(AboutWindow, LinkOpensItsTargetAndTurnsMagenta)
{
    // The second link, whose caption differs from its target, so the recorded address shows which
    // one was opened.
    HyperLink* link = about->cwHyperLink3;
    HyperLink* other = about->cwHyperLink1;
    EXPECT_EQ(link->textColor(), QColor(0, 0, 255));
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // Enter at (2, 2), a point inside the link, turns it red; Leave restores blue while the link
    // is still unvisited.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->textColor(), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->textColor(), QColor(0, 0, 255)); // not clicked yet

    // A right click neither opens the target nor marks the link visited.
    QTest::mouseClick(link, Qt::RightButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(link->visited());

    // The target is opened and the link turns magenta on the press itself; both are checked before
    // the release.
    QTest::mousePress(link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{contact::SecondWebAddress});
    EXPECT_EQ(link->textColor(), QColor(255, 0, 255));
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    QTest::mouseRelease(link, Qt::LeftButton);

    // Red again under the pointer, magenta whenever it leaves.
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->textColor(), QColor(255, 0, 0));
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->textColor(), QColor(255, 0, 255));
    // Hovering over the third link and clicking it left the first link blue.
    EXPECT_EQ(other->textColor(), QColor(0, 0, 255)); // each link keeps its own state

    // The mail link opens on the press as well, with mailto: added in front of the About mail
    // address, and shows no dialog.
    QTest::mousePress(about->cwHyperLink2, Qt::LeftButton);
    EXPECT_EQ(opened.last(), QStringLiteral("mailto:") + contact::AboutMail);
    EXPECT_EQ(dialogs.shown().size(), 0);
}

TEST_F(AboutWindow, LinkCommandsOpenTheMailLinkAndTheHomePage)
{
    // The contact commands open the contact mail address, unlike the About window's mail link, and
    // the home page commands open HomePage.
    struct Case {
        const char* command;
        std::function<void()> run;
        QString address;
    } cases[] = {
        {"N14Click", [] { main->N14Click(); }, QStringLiteral("mailto:") + contact::ContactMail},
        {"与我们联系(&L)", [] { main->N19->trigger(); }, QStringLiteral("mailto:") + contact::ContactMail},
        {"主页", [] { main->SpeedButton4->click(); }, contact::HomePage},
        {"访问岑渺主页(&V)", [] { main->N20->trigger(); }, contact::HomePage},
    };
    for (const auto& c : cases) {
        // Cleared for each case so each command must open exactly one address.
        opened.clear();
        c.run();
        EXPECT_EQ(opened, QStringList{c.address}) << c.command;
    }
    // The home page opens the same way while the main window is hidden in the tray.
    main->N18Click();
    // Cleared after N18Click so only the home page command's call is compared.
    opened.clear();
    main->N20->trigger();
    EXPECT_EQ(opened, QStringList{contact::HomePage});
    main->N17Click();
    // No command in this test showed a dialog.
    EXPECT_EQ(dialogs.shown().size(), 0);
}

} // namespace

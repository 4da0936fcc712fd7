// The keyword list builder: its window, "创建", "保存", "启用" and its modal display.
#include "app/Forms.h"
#include "app/Unit1.h"
#include "keywords/Unit3.h"
#include "platform/ProgramFolder.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWindow>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using platform::DialogKind;
using testsupport::gbk;
using testsupport::whenModalOpens;

namespace {

// This is the name the save dialog offers each time. The cancelled-save test also checks that no
// file of this name appears in the program folder.
const QString DefaultName = QStringLiteral("搜索关键词列表文件.txt");

// The widget that Tab moves to from w.
QWidget* nextTabStop(QWidget* w)
{
    // The loop walks the focus chain from just after w until it comes back to w. It skips w's own
    // children, such as a memo's viewport, and widgets that hand their focus to a proxy. If no
    // other stop is found, w itself is returned.
    for (QWidget* next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && !w->isAncestorOf(next) && !next->focusProxy())
            return next;
    return w;
}

// Each test gets a fresh builder. The main window is shared by the whole suite and its keyword
// memo is emptied before every test.
class KeywordBuilder : public ::testing::Test {
protected:
    // One main window for the suite (it brings up the embedded browser); its stored files
    // go to a temporary program folder that outlives it.
    static void SetUpTestSuite()
    {
        // The folder is made before the main window, so the window's stored files go into it.
        programFolder = new testsupport::TempFolder();
        main = new TForm1();
    }
    static void TearDownTestSuite()
    {
        // The main window is deleted first so that its shut-down writes still find the folder.
        delete main;
        delete programFolder;
    }
    void SetUp() override
    {
        // The main keyword list starts empty, so the Enable tests see exactly what a press
        // appends.
        main->Memo2->clear();
        // A new builder per test starts its memos with the designed text. The global Form3 points
        // to this instance, as StartsAsDesigned checks.
        form = std::make_unique<TForm3>();
    }
    void TearDown() override { form.reset(); }

    static void setText(QPlainTextEdit* memo, const char* utf8) { memo->setPlainText(QString::fromUtf8(utf8)); }
    static QString text(const QPlainTextEdit* memo) { return memo->toPlainText(); }
    // Presses "保存" with the save dialog answered by files (empty: cancelled).
    void save(const QStringList& files)
    {
        // The answer is queued before the press, so the save dialog the press opens takes it. An
        // empty list plays a cancelled dialog.
        dialogs.answerFiles(files);
        form->SpeedButton1->click();
    }

    static testsupport::TempFolder* programFolder;
    static TForm1* main;
    // The recorder is built anew for each test, so shown(), count() and lastText() only see the
    // dialogs of that test.
    testsupport::DialogRecorder dialogs;
    // The folder for files the tests choose in the save dialog. It is kept apart from the program
    // folder, so a file written to the wrong place shows up.
    testsupport::TempFolder out{false};
    std::unique_ptr<TForm3> form;
};

// The statics are set by SetUpTestSuite and cleared by TearDownTestSuite.
testsupport::TempFolder* KeywordBuilder::programFolder = nullptr;
TForm1* KeywordBuilder::main = nullptr;

TEST_F(KeywordBuilder, StartsAsDesigned)
{
    TForm3* f = form.get();
    // The constructor makes the newest builder the global one.
    EXPECT_EQ(Form3, f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("创建关键词列表文件"));
    EXPECT_EQ(f->size(), QSize(310, 236));
    // The window has a system menu and a close box but no minimise or maximise button.
    const Qt::WindowFlags flags = f->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(f->font().pixelSize(), 12);
    EXPECT_FALSE(f->windowIcon().isNull());

    struct Control {
        QWidget* widget;
        QRect place;
        QString text;
    } controls[] = {
        {f->Label1, {40, 8, 72, 12}, QStringLiteral("产品分类词语")},
        {f->Memo1, {8, 24, 137, 65}, QStringLiteral("广州 服装\n广州 服饰\n广州 制衣\n广州 时装")},
        {f->Label2, {200, 8, 72, 12}, QStringLiteral("手机搜索标志")},
        {f->Memo2, {168, 24, 137, 65}, QStringLiteral("手机\uFF1A")},
        {f->Label3, {72, 104, 156, 12}, QStringLiteral("生成搜索关键词列表文件内容")},
        {f->Memo3, {8, 120, 297, 73}, QString()},
        {f->SpeedButton2, {40, 204, 65, 25}, QStringLiteral("创建")},
        {f->SpeedButton3, {124, 203, 65, 25}, QStringLiteral("启用")},
        {f->SpeedButton1, {208, 204, 65, 25}, QStringLiteral("保存")},
    };
    // Every control's geometry is checked. The text is then checked for whichever of the three
    // widget types qobject_cast finds, with the type's own settings.
    for (const auto& c : controls) {
        EXPECT_EQ(c.widget->geometry(), c.place) << c.text.toStdString();
        if (auto* label = qobject_cast<QLabel*>(c.widget))
            EXPECT_EQ(label->text(), c.text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(c.widget)) {
            EXPECT_EQ(memo->toPlainText(), c.text);
            EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        } else if (auto* button = qobject_cast<QToolButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_TRUE(button->autoRaise());
            EXPECT_FALSE(button->icon().isNull());
        }
    }
    // Tab order runs through the three memos.
    EXPECT_EQ(nextTabStop(f->Memo1), f->Memo2);
    // The next line closes the cycle: Memo3 leads back to Memo1.
    EXPECT_EQ(nextTabStop(f->Memo2), f->Memo3);
    EXPECT_EQ(nextTabStop(f->Memo3), f->Memo1); // the flat buttons take no focus

    // These settings are stored on the builder and offered again each time the dialog opens. Each
    // filter carries its pattern twice, once in its label and once in parentheses.
    EXPECT_EQ(f->SaveDialog1.caption, QStringLiteral("生成搜索关键词列表文件"));
    EXPECT_EQ(f->SaveDialog1.defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(f->SaveDialog1.filters, QStringList({QStringLiteral("Text files(*.txt) (*.txt)"), QStringLiteral("All files(*.*) (*)")}));
    EXPECT_TRUE(f->SaveDialog1.overwritePrompt);
}

TEST_F(KeywordBuilder, CreateFillsTheResultWithEachLineOnce)
{
    // Create joins each category line, a blank and each marker line, and ends each result line
    // with a line break. With one marker, "广州 服装" becomes "广州 服装 手机：\n", four lines in all.
    form->SpeedButton2->click();
    const QString expected = QStringLiteral("广州 服装 手机：\n广州 服饰 手机：\n广州 制衣 手机：\n广州 时装 手机：\n");
    EXPECT_EQ(text(form->Memo3), expected);
    // The result is emptied first: a second press and hand-typed text leave nothing extra.
    form->Memo3->appendPlainText(QStringLiteral("typed by hand"));
    form->SpeedButton2->click();
    EXPECT_EQ(text(form->Memo3), expected);
    // The category memo is only read, never changed.
    EXPECT_EQ(text(form->Memo1), QStringLiteral("广州 服装\n广州 服饰\n广州 制衣\n广州 时装"));
    // A press shows no dialog of any kind.
    EXPECT_EQ(dialogs.shown().size(), 0);
}

TEST_F(KeywordBuilder, CreateWithAnEmptyMemoEmptiesTheResultSilently)
{
    struct Case {
        const char* categories;
        const char* markers;
    } cases[] = {{"", "手机："}, {"A\nB", ""}, {"", ""}};
    // Each case empties at least one of the two source memos. The earlier result must then be
    // emptied and no message shown.
    for (const auto& c : cases) {
        setText(form->Memo3, "an earlier result\n");
        setText(form->Memo1, c.categories);
        setText(form->Memo2, c.markers);
        form->SpeedButton2->click();
        EXPECT_EQ(text(form->Memo3), QString()) << c.categories << " / " << c.markers;
    }
    EXPECT_EQ(dialogs.shown().size(), 0);
}

TEST_F(KeywordBuilder, CreateCountsAWrappedLineAsOneLine)
{
    // Far wider than the memo: still one category and one marker.
    const QString wide = QString(60, QChar(0x5E7F));
    // The builder is shown so that the memo has a real width and wraps the line on screen. Create
    // must still count text lines, not wrapped lines.
    form->show();
    form->Memo1->setPlainText(wide);
    form->Memo2->setPlainText(QStringLiteral("手机："));
    form->SpeedButton2->click();
    // The wrapped category gives one result line, not one per wrapped piece.
    EXPECT_EQ(text(form->Memo3), wide + QStringLiteral(" 手机：\n"));
    form->hide();
}

TEST_F(KeywordBuilder, EnableAppendsAfterTheLastKeywordLine)
{
    struct Case {
        const char* keywords;
        const char* result;
        const char* expected;
    } cases[] = {
        {"", "A x\nB x\n", "A x\nB x\n"},
        {"k1\nk2\n", "A x\nB x\n", "k1\nk2\nA x\nB x\n"},
        {"k1\nk2", "A x\nB x\n", "k1\nk2\nA x\nB x\n"}, // no final break: a new line first
        {"k1\n", "", "k1\n"},                          // an empty result adds nothing
        {"k1\n", " A x \n\nA x", "k1\n A x \n\nA x\n"}, // nothing trimmed or skipped
        {"A x\n", "A x\n", "A x\nA x\n"},              // nor de-duplicated
    };
    // For each case the main keyword list and the builder's result are set, then Enable is
    // pressed. The result is copied as it stands and left unchanged in the builder.
    for (const auto& c : cases) {
        setText(main->Memo2, c.keywords);
        setText(form->Memo3, c.result);
        form->SpeedButton3->click();
        EXPECT_EQ(text(main->Memo2), QString::fromUtf8(c.expected)) << c.keywords << " + " << c.result;
        EXPECT_EQ(text(form->Memo3), QString::fromUtf8(c.result));
        // Updates of the main keyword list are on again after each press.
        EXPECT_TRUE(main->Memo2->updatesEnabled());
    }
}

TEST_F(KeywordBuilder, EnableTwiceAppendsTwiceAndTheSearchSeesTheLines)
{
    // This line ends without a break and with a plain colon. The appended lines end with the
    // full-width colon of the builder's marker.
    setText(main->Memo2, "深圳 机械 手机:");
    form->SpeedButton2->click();
    form->SpeedButton3->click();
    form->SpeedButton3->click();
    // 9 lines: the starting line, then four for each of the two presses. The first append starts
    // at index 1, the second at 5, and index 8 is the last line of the second append.
    EXPECT_EQ(main->keywordLineCount(), 9);
    // keywordLine returns the line as GBK bytes, so the expectations are encoded the same way.
    EXPECT_EQ(main->keywordLine(0), testsupport::gbks("深圳 机械 手机:"));
    EXPECT_EQ(main->keywordLine(1), testsupport::gbks("广州 服装 手机："));
    EXPECT_EQ(main->keywordLine(5), testsupport::gbks("广州 服装 手机："));
    EXPECT_EQ(main->keywordLine(8), testsupport::gbks("广州 时装 手机："));
}

TEST_F(KeywordBuilder, SaveWritesTheResultInCodePage936WithCrLf)
{
    form->SpeedButton2->click();
    // Create fills the result, then the save dialog is answered with list.txt in the output
    // folder.
    save({out.file(QStringLiteral("list.txt"))});
    // Each line break becomes CR LF in the file, and the text is stored in code page 936.
    const QByteArray expected = gbk("广州 服装 手机：\r\n广州 服饰 手机：\r\n广州 制衣 手机：\r\n广州 时装 手机：\r\n");
    EXPECT_EQ(out.read(QStringLiteral("list.txt")), expected);
    EXPECT_TRUE(expected.contains("\xA3\xBA")); // the full-width colon
    EXPECT_EQ(dialogs.count(DialogKind::Error), 0);
}

TEST_F(KeywordBuilder, SaveWritesTheMemoTextAsItIs)
{
    struct Case {
        const char* memo;
        QByteArray bytes;
    } cases[] = {
        {"", QByteArray()},
        {"typed\nby hand", gbk("typed\r\nby hand")},
        {" 手机 \n\n", gbk(" 手机 \r\n\r\n")},
    };
    // n numbers the files case1.txt, case2.txt and so on, so no case overwrites another.
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("case%1.txt").arg(++n);
        setText(form->Memo3, c.memo);
        save({out.file(name)});
        // Even an empty result creates a file, zero bytes long.
        ASSERT_TRUE(out.exists(name)) << c.memo;
        EXPECT_EQ(out.read(name), c.bytes) << c.memo;
        // Saving leaves the memo as it was.
        EXPECT_EQ(text(form->Memo3), QString::fromUtf8(c.memo));
    }
}

TEST_F(KeywordBuilder, SaveReplacesAnExistingFile)
{
    // A 1000-byte file must shrink to the five bytes written, so the old file is replaced, not
    // overwritten in place.
    out.write(QStringLiteral("list.txt"), QByteArray(1000, 'z'));
    setText(form->Memo3, "A x\n");
    save({out.file(QStringLiteral("list.txt"))});
    EXPECT_EQ(out.read(QStringLiteral("list.txt")), QByteArray("A x\r\n"));
}

TEST_F(KeywordBuilder, SaveAlwaysOffersTheProgramFolderAndTheDefaultName)
{
    setText(form->Memo3, "A x\n");
    // One save is answered and one cancelled. Both must open the dialog with the same starting
    // point.
    save({out.file(QStringLiteral("other.txt"))});
    save({});
    ASSERT_EQ(dialogs.count(DialogKind::SaveFile), 2);
    for (const auto& request : dialogs.shown()) {
        EXPECT_EQ(request.kind, DialogKind::SaveFile);
        EXPECT_EQ(request.owner, form.get()) << "the dialog opens over the builder";
        EXPECT_EQ(request.caption, QStringLiteral("生成搜索关键词列表文件"));
        // The offered folder matches both platform::programFolder() and the suite's temporary
        // folder. This shows that the program folder resolves to that temporary folder while the
        // suite runs.
        EXPECT_EQ(QDir(request.directory), QDir(platform::programFolder()));
        EXPECT_EQ(QDir(request.directory), QDir(programFolder->path()));
        EXPECT_EQ(request.fileName, DefaultName);
        EXPECT_EQ(request.defaultSuffix, QStringLiteral("txt"));
        EXPECT_EQ(request.filters.value(0), QStringLiteral("Text files(*.txt) (*.txt)"));
        EXPECT_TRUE(request.overwritePrompt);
    }
}

TEST_F(KeywordBuilder, SaveAddsTheDefaultExtensionToABareName)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {{"bare", "bare.txt"}, {"list.csv", "list.csv"}, {"list.txt", "list.txt"}, {"v1.0/bare", "v1.0/bare.txt"}};
    QDir(out.path()).mkdir(QStringLiteral("v1.0"));
    setText(form->Memo3, "A x\n");
    for (const auto& c : cases) {
        save({out.file(QString::fromUtf8(c.chosen))});
        EXPECT_EQ(out.read(QString::fromUtf8(c.written)), QByteArray("A x\r\n")) << c.chosen;
    }
    // A bare name is never written as it stands.
    EXPECT_FALSE(out.exists(QStringLiteral("bare")));
}

TEST_F(KeywordBuilder, CancelledSaveWritesNothing)
{
    setText(form->Memo3, "A x\n");
    save({});
    EXPECT_EQ(dialogs.count(DialogKind::SaveFile), 1);
    // After a cancelled save the output folder holds no entry at all.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_FALSE(QFileInfo::exists(platform::programFolder() + DefaultName));
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(KeywordBuilder, AFileThatCannotBeCreatedIsReportedInTheErrorBox)
{
    // Three paths that cannot be created: a folder has the file's name, a path leads through a
    // plain file, and a path leads through a folder that does not exist.
    QDir(out.path()).mkdir(QStringLiteral("taken.txt"));
    out.write(QStringLiteral("plain"), "x");
    const QString paths[] = {out.file(QStringLiteral("taken.txt")), out.file(QStringLiteral("plain/list.txt")),
                             out.file(QStringLiteral("missing/list.txt"))};
    setText(form->Memo1, "A");
    setText(form->Memo2, "x");
    setText(form->Memo3, "A x\n");
    for (const QString& path : paths) {
        // The recorder is cleared for each path, so exactly one error box is expected each time.
        dialogs.clear();
        save({path});
        EXPECT_EQ(dialogs.count(DialogKind::Error), 1) << path.toStdString();
        // The error text is the full path followed by a period.
        EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("Cannot create file ") + path + QLatin1Char('.'));
    }
    // The folder that stood in the way is still a folder.
    EXPECT_TRUE(QFileInfo(out.file(QStringLiteral("taken.txt"))).isDir());
    // A failed save changes none of the three memos.
    EXPECT_EQ(text(form->Memo1), QStringLiteral("A"));
    EXPECT_EQ(text(form->Memo2), QStringLiteral("x"));
    EXPECT_EQ(text(form->Memo3), QStringLiteral("A x\n"));
}

// The real save dialog and error box over the builder, opened from the shown main window.
// The save dialog's closing leaves no window active for a moment; the error box still
// belongs to the builder, so the window manager keeps the builder, not the main window, on
// top.
TEST_F(KeywordBuilder, TheSaveDialogAndItsErrorBoxBelongToTheBuilder)
{
    // An empty hook lets the real dialogs open, so the handlers below see the real widgets.
    platform::setDialogHook({});
    main->show();
    main->activateWindow();
    // The main window must be active before it opens the builder, which makes the later lack of an
    // active window meaningful.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    setText(form->Memo3, "A x\n");
    const QString path = out.file(QStringLiteral("missing/list.txt"));
    QWidget* dialogOwner = nullptr;
    QString boxText;
    QWidget* boxOwner = nullptr;
    QWindow* boxTransientParent = nullptr;
    // The timer fires once the builder's modal loop is running inside N20Click. The handlers for
    // the next file dialog and message box are set up before the save is pressed, and closing the
    // builder then ends the loop.
    QTimer::singleShot(0, form.get(), [&] {
        whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialogOwner = dialog->parentWidget();
            // The name is typed into the dialog's file name field, found by its object name.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        whenModalOpens<QMessageBox>([&](QMessageBox* box) {
            boxText = box->text();
            boxOwner = box->parentWidget();
            // A box that has no native window yet has no window handle, so a null transient parent
            // is recorded instead.
            boxTransientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            // Esc dismisses the error box, which lets the save return.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        form->SpeedButton1->click();
        form->close();
    });
    // Should a dialog not close, the test still ends.
    QTimer::singleShot(10000, form.get(), [&] {
        // Any other modal widget is closed first, so that closing the builder can end its loop.
        if (auto* open = QApplication::activeModalWidget(); open && open != form.get())
            open->close();
        form->close();
    });
    // N20Click opens the builder modally and returns only after it has closed, so the checks below
    // run after both handlers.
    main->N20Click();
    EXPECT_EQ(dialogOwner, form.get());
    EXPECT_EQ(boxText, QStringLiteral("Cannot create file ") + path + QLatin1Char('.'));
    EXPECT_EQ(boxOwner, form.get());
    EXPECT_EQ(boxTransientParent, form->windowHandle());
    // The failed save did not create the missing folder.
    EXPECT_FALSE(out.exists(QStringLiteral("missing")));
    main->hide();
}

TEST_F(KeywordBuilder, OpensModallyAndKeepsItsMemosBetweenOpenings)
{
    int shown = 0;
    // Acts while exec() runs, then closes the builder by its close box.
    auto whileOpen = [&](std::function<void()> act) {
        QTimer::singleShot(0, form.get(), [&, act] {
            ++shown;
            EXPECT_TRUE(form->isVisible());
            EXPECT_TRUE(form->isModal());
            act();
            form->close();
        });
        main->N20Click();
        // The builder is hidden, not destroyed, so the same object opens again with its memos as
        // they were left.
        EXPECT_FALSE(form->isVisible());
    };
    whileOpen([&] {
        setText(form->Memo1, "A\nB");
        setText(form->Memo2, "x");
        form->SpeedButton2->click();
    });
    whileOpen([&] {
        EXPECT_EQ(text(form->Memo1), QStringLiteral("A\nB"));
        EXPECT_EQ(text(form->Memo2), QStringLiteral("x"));
        EXPECT_EQ(text(form->Memo3), QStringLiteral("A x\nB x\n"));
        form->SpeedButton3->click();
    });
    // Both openings ran their step.
    EXPECT_EQ(shown, 2);
    // SetUp emptied the main list, so it holds exactly the two lines that Enable appended.
    EXPECT_EQ(text(main->Memo2), QStringLiteral("A x\nB x\n"));
}

TEST_F(KeywordBuilder, TabMovesThroughTheMemosInOrderWithoutTypingATab)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    setText(form->Memo3, "A x\n");
    // The texts are kept so the checks at the end can show that no key typed a tab into a memo.
    const QString texts[] = {text(form->Memo1), text(form->Memo2), text(form->Memo3)};
    struct Case {
        const char* name;
        Qt::Key key;
        // order[0] is where the focus starts. Each of the three presses must move it to the next
        // entry, and the last entry is the first memo again.
        QPlainTextEdit* order[4];
    } cases[] = {
        {"Tab", Qt::Key_Tab, {form->Memo1, form->Memo2, form->Memo3, form->Memo1}},
        {"Shift+Tab", Qt::Key_Backtab, {form->Memo1, form->Memo3, form->Memo2, form->Memo1}},
    };
    for (const auto& c : cases) {
        c.order[0]->setFocus();
        for (int i = 1; i < 4; ++i) {
            // The key goes to whichever widget has the focus, just as a user's key would.
            QTest::keyClick(QApplication::focusWidget(), c.key);
            EXPECT_EQ(QApplication::focusWidget(), c.order[i]) << c.name << ", step " << i;
        }
    }
    EXPECT_EQ(text(form->Memo1), texts[0]);
    EXPECT_EQ(text(form->Memo2), texts[1]);
    EXPECT_EQ(text(form->Memo3), texts[2]);
    form->hide();
}

TEST_F(KeywordBuilder, EscLeavesItOpenUntilTheCloseBox)
{
    bool openAfterEsc = false;
    // This runs inside the builder's modal loop. Esc is sent to the memo and to the window, and
    // whether the builder is still visible is recorded.
    QTimer::singleShot(0, form.get(), [&] {
        // Esc on the window and on the memo that has the focus.
        form->Memo1->setFocus();
        QTest::keyClick(form->Memo1, Qt::Key_Escape);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        openAfterEsc = form->isVisible();
        form->close();
    });
    // Should Esc close it, the test still ends.
    QTimer::singleShot(5000, form.get(), [&] { form->reject(); });
    main->N20Click();
    EXPECT_TRUE(openAfterEsc);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(KeywordBuilder, MainWindowCreateButtonOpensTheBuilder)
{
    bool opened = false;
    // Runs inside the loop that the main window's 创建 button starts. It records whether the builder
    // is showing, then rejects it to end the loop.
    QTimer::singleShot(0, form.get(), [&] {
        opened = form->isVisible();
        form->reject();
    });
    main->SpeedButton6->click();
    EXPECT_TRUE(opened);
}

} // namespace

// "保存" and "合并" on the main window: the dialogs they ask, the files they write, the status
// line, the busy cursor and the error boxes.
#include "app/Unit1.h"
#include "platform/ResultListModel.h"
#include "platform/StatusBar.h"
#include "support/Dialogs.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using platform::DialogKind;
using platform::DialogRequest;

namespace {

// Panel 6 shows this text while a merge runs; it is still there after a merge whose output could
// not be created or written, which is how those tests tell that failure apart from a finished
// merge.
const QString Busy = QStringLiteral("数据正处理中...");
// A finished merge appends the number of lines it wrote, so three distinct numbers give Done +
// "3".
const QString Done = QStringLiteral("文件合并整理完毕！共计：");

// Records what a widget showed each time it was painted, and under which cursor.
class PaintWatch : public QObject {
public:
    // One record for each paint event of the watched label.
    struct Seen {
        QString text;
        bool busyCursor;
    };
    // Installs itself as the label's event filter at construction, so it sees only paints that
    // come after it is made.
    PaintWatch(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QList<Seen> seen;

protected:
    // Reads the override cursor while the paint event is being delivered, so each record pairs a
    // text with the cursor that was current when that text was drawn.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint) {
            const QCursor* cursor = QApplication::overrideCursor();
            // No override cursor at all (a null pointer) counts as not busy.
            seen.push_back({label_->text(), cursor && cursor->shape() == Qt::BusyCursor});
        }
        // Returning false lets the label go on to handle and paint the event; the filter only
        // watches.
        return false;
    }

private:
    QLabel* label_;
};

// Each test gets its own temporary folder, dialog recorder and main window; the recorder hands out
// queued answers to dialogs in the order the dialogs are asked.
class SaveMerge : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::DialogRecorder dialogs;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>();

    // Destroys the window while the recorder and folder still exist, so anything the window does
    // as it goes still finds them.
    void TearDown() override { form.reset(); }
    // Panel 6 of the status bar is the one the merge writes its busy and done texts to.
    QString panel6() const { return form->StatusBar1->panelText(6); }
    // Writes the bytes into the temporary folder and returns the full path, ready to be used as a
    // dialog answer.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        folder.write(name, bytes);
        return folder.file(name);
    }
    void save(const QString& path)
    {
        // An empty path queues an empty answer list, which the save dialog takes as a cancel.
        dialogs.answerFiles(path.isEmpty() ? QStringList() : QStringList{path});
        form->SpeedButton5->click();
    }
    void merge(const QStringList& inputs, const QString& output)
    {
        dialogs.answerFiles(inputs);
        // With no inputs the merge stops after the open dialog, so no answer is queued for a save
        // dialog; a leftover answer would go to whichever dialog comes next.
        if (!inputs.isEmpty())
            dialogs.answerFiles(output.isEmpty() ? QStringList() : QStringList{output});
        form->SpeedButton1->click();
    }
    // Checks the window's state when the error box comes up: by then the merge is over.
    void expectErrorAfter(const QString& panelText)
    {
        // Handlers apply to the next dialogs in turn: the open and save dialogs pass unchecked,
        // and the third one, the error box, is checked.
        dialogs.onNext([](const DialogRequest&) {});
        dialogs.onNext([](const DialogRequest&) {});
        // panelText is captured by value because the handler runs later, inside the click, after a
        // temporary argument such as Done + "2" is gone.
        dialogs.onNext([this, panelText](const DialogRequest& r) {
            EXPECT_EQ(r.kind, DialogKind::Error);
            EXPECT_EQ(panel6(), panelText);
            // The busy cursor has already been taken down by the time the error box appears.
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        });
    }
};

// Three rows give three lines, each ending in "\r\n", the last one included.
TEST_F(SaveMerge, SaveWritesTheRowsOneANumberALine)
{
    form->ListModel->append("13800138000");
    form->ListModel->append("15912345678");
    form->ListModel->append("18600000001");
    const QString target = folder.file(QStringLiteral("结果.txt"));
    save(target);

    ASSERT_EQ(dialogs.count(DialogKind::SaveFile), 1);
    const DialogRequest& r = dialogs.shown().first();
    // The owner is checked as well as the caption, filters and suffix.
    EXPECT_EQ(r.owner, form.get()) << "a dialog of no window stands beside the main window, not over it";
    EXPECT_EQ(r.caption, QStringLiteral("搜索结果保存为"));
    EXPECT_EQ(r.filters, (QStringList{QStringLiteral("Text files(*.txt) (*.txt)"), QStringLiteral("All files(*.*) (*)")}));
    EXPECT_EQ(r.defaultSuffix, QStringLiteral("txt"));
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_EQ(folder.read(QStringLiteral("结果.txt")), QByteArray("13800138000\r\n15912345678\r\n18600000001\r\n"));
    EXPECT_EQ(dialogs.count(DialogKind::Error), 0);
}

// An existing file is cut to zero bytes, not left as it was.
TEST_F(SaveMerge, SaveOfAnEmptyListLeavesAnEmptyFile)
{
    const QString target = write(QStringLiteral("old.txt"), "13800138000\r\n");
    save(target);
    EXPECT_TRUE(QFileInfo(target).exists());
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST_F(SaveMerge, SaveCancelledTouchesNothing)
{
    form->ListModel->append("13800138000");
    const QString target = write(QStringLiteral("old.txt"), "keep\r\n");
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    // The empty path stands for a cancelled save dialog.
    save(QString());
    EXPECT_EQ(folder.read(QStringLiteral("old.txt")), QByteArray("keep\r\n"));
    // No new file appears in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
    // The save dialog is the only dialog shown: there is no error box.
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(SaveMerge, SaveThatCannotCreateTheFileShowsTheError)
{
    form->ListModel->append("13800138000");
    const QString blocked = folder.file(QStringLiteral("plain.txt"));
    folder.write(QStringLiteral("plain.txt"), "keep\r\n");
    QDir(folder.path()).mkdir(QStringLiteral("folder.txt"));
    // One target is a folder and the other lies under a regular file, so neither can be created;
    // clearing the recorder makes count and lastText cover only the current save.
    for (const QString& target : {folder.file(QStringLiteral("folder.txt")), blocked + QStringLiteral("/out.txt")}) {
        dialogs.clear();
        save(target);
        EXPECT_EQ(dialogs.count(DialogKind::Error), 1) << target.toStdString();
        EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("Cannot create file ") + target + QLatin1Char('.'));
    }
    // Neither file nor folder is changed.
    EXPECT_EQ(folder.read(QStringLiteral("plain.txt")), QByteArray("keep\r\n"));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("folder.txt"))).isDir());
}

TEST_F(SaveMerge, MergeAsksForInputsAndOutputThenReportsTheCount)
{
    // Taken before the merge, so that the done text can be shown to be a change.
    const QString panelBefore = panel6();
    // a has no line break at its end and b starts with an empty line.
    const QString a = write(QStringLiteral("甲.txt"), "15900000002\r\n13800000001\r\n13800000001");
    const QString b = write(QStringLiteral("乙.txt"), "\r\n18600000003\r\n15900000002\r\n");
    const QString out = folder.file(QStringLiteral("合并.txt"));
    // The window is shown and painted first: a hidden label gets no paint events, and the watch
    // would then record nothing.
    form->show();
    QCoreApplication::processEvents();
    // The watch is set up after the first paints, so its first record is the first paint after the
    // click.
    PaintWatch watch(form->StatusBar1->panel(6));
    merge({a, b}, out);

    // The busy text was painted at once, under the busy cursor, before the work.
    ASSERT_FALSE(watch.seen.isEmpty());
    EXPECT_EQ(watch.seen.first().text, Busy);
    EXPECT_TRUE(watch.seen.first().busyCursor);

    // Exactly the open dialog and then the save dialog, with no error box.
    ASSERT_EQ(dialogs.shown().size(), 2);
    const QStringList filters = {QStringLiteral("文本文件(*.txt) (*.txt)"), QStringLiteral("所有文件(*.*) (*)")};
    const DialogRequest& open = dialogs.shown().at(0);
    EXPECT_EQ(open.kind, DialogKind::OpenFiles);
    EXPECT_EQ(open.owner, form.get());
    EXPECT_EQ(open.caption, QStringLiteral("选择待合并的数据文件"));
    EXPECT_EQ(open.filters, filters);
    EXPECT_TRUE(open.multiSelect);
    const DialogRequest& save = dialogs.shown().at(1);
    EXPECT_EQ(save.kind, DialogKind::SaveFile);
    EXPECT_EQ(save.owner, form.get());
    EXPECT_EQ(save.caption, QStringLiteral("合并后的数据文件保存为"));
    EXPECT_EQ(save.filters, filters);
    EXPECT_TRUE(save.overwritePrompt);

    // The first input's last line ran into the second's empty first line.
    EXPECT_EQ(folder.read(QStringLiteral("合并.txt")), QByteArray("13800000001\r\n15900000002\r\n18600000003\r\n"));
    // Five lines are read in and, after sorting with duplicates dropped, three remain:
    // 13800000001, 15900000002 and 18600000003.
    EXPECT_EQ(panel6(), Done + QStringLiteral("3"));
    EXPECT_NE(panel6(), panelBefore);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A merge leaves the result list empty.
    EXPECT_EQ(form->ListModel->rowCount(), 0);

    // All inputs empty: an empty output and the count 0.
    merge({write(QStringLiteral("empty.txt"), "")}, out);
    // The earlier output is replaced, not kept.
    EXPECT_EQ(folder.read(QStringLiteral("合并.txt")), QByteArray());
    EXPECT_EQ(panel6(), Done + QStringLiteral("0"));
}

TEST_F(SaveMerge, MergeCancelledTouchesNothing)
{
    const QString a = write(QStringLiteral("a.txt"), "2\r\n1\r\n");
    const QString panelBefore = panel6();
    const QString keywords = form->Memo2->toPlainText();

    merge({}, QString()); // the inputs' dialog cancelled
    EXPECT_EQ(dialogs.shown().size(), 1);
    // The count is cumulative: 1 from before, plus the open dialog and the save dialog, makes 3.
    merge({a}, QString()); // the output's dialog cancelled
    EXPECT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.count(DialogKind::Error), 0);

    EXPECT_EQ(panel6(), panelBefore);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Only a.txt remains, so no output file was made, not even an empty one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("2\r\n1\r\n"));
    // The keyword memo is left as it was.
    EXPECT_EQ(form->Memo2->toPlainText(), keywords);
}

TEST_F(SaveMerge, MergeWithTheOutputAmongTheInputsKeepsItsOldLines)
{
    // The output is also one of the inputs, so its old line is read before it is rewritten, which
    // gives two lines.
    const QString out = write(QStringLiteral("out.txt"), "13900000009\r\n");
    const QString a = write(QStringLiteral("a.txt"), "13800000001\r\n");
    merge({a, out}, out);
    EXPECT_EQ(dialogs.count(DialogKind::Error), 0);
    EXPECT_EQ(folder.read(QStringLiteral("out.txt")), QByteArray("13800000001\r\n13900000009\r\n"));
    EXPECT_EQ(panel6(), Done + QStringLiteral("2"));
}

TEST_F(SaveMerge, MergeStopsAtAnInputThatCannotBeOpened)
{
    const QString a = write(QStringLiteral("a.txt"), "3\r\n1\r\n3\r\n");
    const QString gone = folder.file(QStringLiteral("已删除.txt"));
    const QString c = write(QStringLiteral("c.txt"), "2\r\n");
    const QString out = write(QStringLiteral("out.txt"), "old\r\n");
    expectErrorAfter(Done + QStringLiteral("2"));
    merge({a, gone, c}, out);

    EXPECT_EQ(dialogs.count(DialogKind::Error), 1);
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("Cannot open file ") + gone + QLatin1Char('.'));
    // The old "old" line is replaced by what was merged before the failing input.
    EXPECT_EQ(folder.read(QStringLiteral("out.txt")), QByteArray("1\r\n3\r\n"));
    EXPECT_EQ(panel6(), Done + QStringLiteral("2"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SaveMerge, MergeIntoAnOutputThatCannotBeCreatedKeepsTheBusyText)
{
    const QString a = write(QStringLiteral("a.txt"), "1\r\n");
    QDir(folder.path()).mkdir(QStringLiteral("folder.txt"));
    const QString out = folder.file(QStringLiteral("folder.txt"));
    // Creating the output fails before any done text, so Busy stays in the panel.
    expectErrorAfter(Busy);
    merge({a}, out);

    EXPECT_EQ(dialogs.count(DialogKind::Error), 1);
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("Cannot create file ") + out + QLatin1Char('.'));
    EXPECT_EQ(panel6(), Busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QFileInfo(out).isDir());
}

TEST_F(SaveMerge, MergeWhoseRewriteFailsShowsTheErrorAndKeepsTheBusyText)
{
    const QString a = write(QStringLiteral("a.txt"), "1\r\n");
    expectErrorAfter(Busy);
    // Opening /dev/full succeeds, but writes to it fail as if the disk were full.
    merge({a}, QStringLiteral("/dev/full"));

    EXPECT_EQ(dialogs.count(DialogKind::Error), 1);
    EXPECT_EQ(dialogs.lastText(DialogKind::Error), QStringLiteral("Disk full."));
    EXPECT_EQ(panel6(), Busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
}

} // namespace

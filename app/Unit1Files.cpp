// "保存" and "合并": the result list and number list files.
#include "app/Unit1.h"

#include "core/NumberListMerge.h"
#include "platform/Dialogs.h"
#include "platform/ResultListModel.h"
#include "platform/Text.h"

#include <QApplication>

namespace {

// Result list save dialog: a name typed without an extension gets txt, and an existing file asks
// before it is overwritten.
platform::DialogRequest saveDialog1()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SaveFile;
    r.caption = QStringLiteral("搜索结果保存为");
    r.filters = {platform::fileFilter(QStringLiteral("Text files(*.txt)"), QStringLiteral("*.txt")),
                 platform::fileFilter(QStringLiteral("All files(*.*)"), QStringLiteral("*.*"))};
    r.defaultSuffix = QStringLiteral("txt");
    r.overwritePrompt = true;
    return r;
}

// Both merge dialogs share these two filters, text files first.
QStringList mergeFilters()
{
    return {platform::fileFilter(QStringLiteral("文本文件(*.txt)"), QStringLiteral("*.txt")),
            platform::fileFilter(QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*"))};
}

platform::DialogRequest openDialog8()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::OpenFiles;
    r.caption = QStringLiteral("选择待合并的数据文件");
    r.filters = mergeFilters();
    // Any number of input files may be chosen at once.
    r.multiSelect = true;
    return r;
}

platform::DialogRequest saveDialog8()
{
    platform::DialogRequest r;
    r.kind = platform::DialogKind::SaveFile;
    r.caption = QStringLiteral("合并后的数据文件保存为");
    r.filters = mergeFilters();
    r.overwritePrompt = true;
    return r;
}

// crAppStart while the merge works; crDefault again on every way out.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void TForm1::N5Click()
{
    const QString fileName = platform::getSaveFileName(this, saveDialog1());
    // An empty name ends the command without writing.
    if (fileName.isEmpty())
        return;
    // The list's rows are joined into one text and written to the chosen path.
    core::writeNumberListFile(platform::toPath(fileName), core::numberListText(ListModel->rows()));
}

void TForm1::SpeedButton1Click()
{
    const QStringList inputNames = platform::getOpenFileNames(this, openDialog8());
    if (inputNames.isEmpty())
        return;
    const QString outputName = platform::getSaveFileName(this, saveDialog8());
    if (outputName.isEmpty())
        return;

    // Declared after both dialogs, so the busy cursor shows only while merging and is restored on
    // return or when an error leaves.
    BusyCursor busy;
    setStatusText(QStringLiteral("数据正处理中..."));
    // Paints at once, so the status text shows before the merge blocks the event loop.
    repaint();

    std::vector<std::string> inputs;
    inputs.reserve(size_t(inputNames.size()));
    for (const QString& name : inputNames)
        inputs.push_back(platform::toPath(name));
    const core::MergeOutcome outcome = core::mergeNumberListFiles(inputs, platform::toPath(outputName), core::LocaleCompare());
    // The count is shown before any error is rethrown, so the status line changes even when the
    // merge failed.
    setStatusText(QStringLiteral("文件合并整理完毕！共计：") + QString::number(outcome.lineCount));
    // The merge's error leaves through the guard that wraps the button's handler.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

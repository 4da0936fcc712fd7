#include "platform/Dialogs.h"

#include "core/Errors.h"
#include "platform/ModalWindow.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>

namespace platform {
namespace {

QString& titleStore()
{
    static QString title;
    return title;
}

DialogHook& hookStore()
{
    static DialogHook hook;
    return hook;
}

QPointer<QWidget>& mainWindowStore()
{
    static QPointer<QWidget> window;
    return window;
}

// A box belongs to the program's active window. While none is active (the user is in
// another program, a prompt or a file dialog has just closed) it belongs to the modal
// window that is open, the keyword builder or the About window: a box of the main window
// would have the window manager raise the main window over it. With none open it belongs
// to the main window, which gives it its icon, centres it and keeps it above. A main
// window hidden in the tray keeps its boxes too: a box needs no visible owner to show, and
// it stays over the window when the window comes back, centred where it comes back.
QWidget* dialogParent()
{
    QWidget* w = QApplication::activeWindow();
    if (w && w->isVisible())
        return w;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible())
        return modal;
    return mainWindowStore();
}

// Every box, prompt and file dialog opens here.
int execModal(QDialog& dialog)
{
    keepModalWindowsWithinReach();
    return dialog.exec();
}

// Tells a box closed by its close box (which Qt reports as its escape button) from a
// press of that button.
class CloseWatcher : public QObject {
public:
    bool closed = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            closed = true;
        return QObject::eventFilter(watched, event);
    }
};

// "确定" as the program names it; the platform's own OK, in the desktop's language (the
// default error box is the system's); "是[&Y]" and "否[&N]".
enum class Buttons { Ok, PlatformOk, YesNo };

DialogResult runBox(QMessageBox::Icon icon, const QString& caption, const QString& text, Buttons buttons)
{
    const bool yesNo = buttons == Buttons::YesNo;
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, dialogParent());
    CloseWatcher watcher;
    box.installEventFilter(&watcher);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (yesNo) {
        yes = box.addButton(QStringLiteral("是[&Y]"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否[&N]"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        ok = buttons == Buttons::PlatformOk ? box.addButton(QMessageBox::Ok)
                                            : box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    execModal(box);
    QAbstractButton* clicked = box.clickedButton();
    if (yesNo) {
        if (watcher.closed)
            return DialogResult::Closed;
        if (clicked == no)
            return DialogResult::No;
        return clicked == yes ? DialogResult::Yes : DialogResult::Closed;
    }
    return DialogResult::Ok;
}

DialogResult ask(DialogKind kind, const QString& caption, const QString& text)
{
    if (hookStore()) {
        DialogRequest request;
        request.kind = kind;
        request.caption = caption;
        request.text = text;
        request.owner = dialogParent();
        return hookStore()(request).result;
    }
    switch (kind) {
    case DialogKind::Information:
        return runBox(QMessageBox::Information, caption, text, Buttons::Ok);
    case DialogKind::Confirmation:
        return runBox(QMessageBox::Question, caption, text, Buttons::YesNo);
    case DialogKind::Error:
        return runBox(QMessageBox::Critical, caption, text, Buttons::PlatformOk);
    default:
        return runBox(QMessageBox::NoIcon, caption, text, Buttons::Ok);
    }
}

QString joinedFilter(const QStringList& filters)
{
    return filters.join(QStringLiteral(";;"));
}

} // namespace

QString fileFilter(const QString& description, const QString& pattern)
{
    // "*" stands for "*.*": on Linux a file name need not have a dot.
    return description + QStringLiteral(" (") + (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern) +
           QLatin1Char(')');
}

QString applicationTitle() { return titleStore(); }

void setApplicationTitle(const QString& title) { titleStore() = title; }

void setMainWindow(QWidget* window) { mainWindowStore() = window; }

QWidget* mainWindow() { return mainWindowStore(); }

void setDialogHook(DialogHook hook) { hookStore() = std::move(hook); }

void ShowMessage(const QString& text) { ask(DialogKind::Message, applicationTitle(), text); }

void ShowInformation(const QString& text) { ask(DialogKind::Information, QStringLiteral("信息"), text); }

DialogResult ConfirmYesNo(const QString& text)
{
    return ask(DialogKind::Confirmation, QStringLiteral("确认"), text);
}

void ShowErrorBox(const QString& message)
{
    ask(DialogKind::Error, applicationTitle(), fromUtf8(core::errorBoxText(toUtf8(message))));
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    if (hookStore()) {
        DialogRequest request;
        request.kind = DialogKind::InputQuery;
        request.caption = caption;
        request.text = prompt;
        request.value = value;
        request.owner = dialogParent();
        DialogAnswer answer = hookStore()(request);
        if (answer.result != DialogResult::Ok)
            return false;
        value = answer.value.left(255);
        return true;
    }
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(255);
    if (execModal(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

namespace {

// Qt's file dialog tells a listed file's type and icon by reading its first bytes: a file
// whose read blocks (/proc/kmsg for the administrator, a network folder that stopped
// answering) would hang the window thread, or the dialog's closing, which waits for its
// reader. Here both come from the name alone; no listed file is ever opened.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType mime = mimeTypeByName(info);
        QIcon themed = QIcon::fromTheme(mime.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(mime.genericIconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile() || info.isRoot())
            return QFileIconProvider::type(info); // folders, drives, links, others: no read
        const QMimeType mime = mimeTypeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType mimeTypeByName(const QFileInfo& info)
    {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

// Runs Qt's file dialog for the request, or hands it to the test hook; empty when cancelled.
QStringList fileDialog(QWidget* parent, DialogRequest request, DialogKind kind)
{
    request.kind = kind;
    request.owner = parent;
    if (hookStore())
        return hookStore()(request).files;
    NameOnlyIconProvider icons; // outlives the dialog, which only borrows it
    QFileDialog dialog(parent, request.caption, request.directory, joinedFilter(request.filters));
    // Qt's own dialog, whatever the desktop's theme offers: only it takes the provider.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::HideNameFilterDetails); // show each description as given
    if (kind == DialogKind::OpenFiles) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (execModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QStringList getOpenFileNames(QWidget* parent, const DialogRequest& request)
{
    return fileDialog(parent, request, DialogKind::OpenFiles);
}

QString getSaveFileName(QWidget* parent, const DialogRequest& request)
{
    const QStringList files = fileDialog(parent, request, DialogKind::SaveFile);
    return files.isEmpty() ? QString() : files.first();
}

} // namespace platform

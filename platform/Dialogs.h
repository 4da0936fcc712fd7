#pragma once
// Message boxes, the one-line input prompt and the file dialogs, with the program's
// Chinese captions and buttons. Every one of them is modal and keeps the event loop
// running. Tests answer them through a hook instead of a real dialog.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform {

// The application title: caption of plain message boxes and of the default error box.
QString applicationTitle();
void setApplicationTitle(const QString& title);

enum class DialogKind {
    Message,      // plain box, caption: the application title, button "确定"
    Information,  // caption "信息", information icon, "确定"
    Confirmation, // caption "确认", question icon, "是[&Y]" (default) and "否[&N]" (Esc)
    Error,        // the default error box: application title, error icon, the platform's OK
    InputQuery,   // one-line prompt, "确定" and "取消"
    OpenFiles,    // choose existing files (one or several)
    SaveFile,     // choose a file name to write
};

enum class DialogResult { Ok, Cancel, Yes, No, Closed };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString caption;   // window caption, or the file dialog's title
    QString text;      // message or prompt text
    QString value;     // input prompt: the default answer
    // File dialogs.
    QStringList filters;   // fileFilter() entries; the first one is selected
    QString defaultSuffix; // added to a name typed without one ("txt"); empty: none
    QString directory;     // starting folder; empty: the dialog's own choice
    QString fileName;      // proposed file name
    bool multiSelect = false;
    bool overwritePrompt = true;
    // The window the dialog belongs to (null: none), set by the functions below; the hook
    // sees it as the real dialog would have it.
    QWidget* owner = nullptr;
};

struct DialogAnswer {
    DialogResult result = DialogResult::Ok;
    QString value;     // input prompt: the answer
    QStringList files; // file dialogs: the chosen names, empty when cancelled
};

// The boxes and the input prompt belong to the program's active window; while none is
// active, to the open modal window, and with none open to the main window set here (null:
// none, the box stands alone).
void setMainWindow(QWidget* window);
QWidget* mainWindow();

using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;
// While a hook is set no dialog is shown: the hook sees each request and answers it.
void setDialogHook(DialogHook hook);

void ShowMessage(const QString& text);
void ShowInformation(const QString& text);
DialogResult ConfirmYesNo(const QString& text);
// Returns false when cancelled or closed; value carries the default in and the answer out.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The default error box for an error no handler caught ("." appended by the usual rule).
void ShowErrorBox(const QString& message);

// A filter entry: the description as the dialog shows it, and the pattern it selects.
QString fileFilter(const QString& description, const QString& pattern);

// File dialogs, over the window that asks for them; an empty result means cancelled.
QStringList getOpenFileNames(QWidget* parent, const DialogRequest& request);
QString getSaveFileName(QWidget* parent, const DialogRequest& request);

} // namespace platform

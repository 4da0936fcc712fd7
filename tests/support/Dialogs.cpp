/*
 * Records every dialog request the program raises and answers it from queues the test fills. The
 * constructor installs a hook that sends each request to respond, which logs it, runs the oldest
 * queued whileOpen callback, then returns the oldest queued answer or a default chosen by the
 * dialog's kind. count and lastText read the log, and clear empties only the log, leaving queued
 * answers and callbacks in place.
 */
#include "support/Dialogs.h"

namespace testsupport {

DialogRecorder::DialogRecorder()
{
    // The hook captures this, so the recorder must outlive every dialog shown while it is
    // installed; the destructor replaces it with an empty hook.
    platform::setDialogHook([this](const platform::DialogRequest& r) { return respond(r); });
}

DialogRecorder::~DialogRecorder() { platform::setDialogHook({}); }

void DialogRecorder::answer(platform::DialogResult result, const QString& value)
{
    platform::DialogAnswer a;
    a.result = result;
    a.value = value;
    answers_.push_back(a);
}

void DialogRecorder::answerFiles(const QStringList& files)
{
    platform::DialogAnswer a;
    a.result = files.isEmpty() ? platform::DialogResult::Cancel : platform::DialogResult::Ok;
    a.files = files;
    answers_.push_back(a);
}

void DialogRecorder::onNext(std::function<void(const platform::DialogRequest&)> whileOpen)
{
    whileOpen_.push_back(std::move(whileOpen));
}

int DialogRecorder::count(platform::DialogKind kind) const
{
    int n = 0;
    for (const auto& r : shown_)
        n += r.kind == kind ? 1 : 0;
    return n;
}

QString DialogRecorder::lastText(platform::DialogKind kind) const
{
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
        if (it->kind == kind)
            return it->text;
    return {};
}

platform::DialogAnswer DialogRecorder::respond(const platform::DialogRequest& request)
{
    shown_.push_back(request);
    if (!whileOpen_.empty()) {
        // Taken off the queue before it runs, so a callback that itself raises a dialog re-enters
        // respond without running a second time.
        auto f = std::move(whileOpen_.front());
        whileOpen_.pop_front();
        f(request);
    }
    // Queued answers are taken in order whatever the dialog's kind, so an answer meant for a
    // prompt goes to whichever dialog comes first.
    if (!answers_.empty()) {
        platform::DialogAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    platform::DialogAnswer a;
    switch (request.kind) {
    case platform::DialogKind::Confirmation:
        a.result = platform::DialogResult::Yes;
        break;
    case platform::DialogKind::InputQuery:
    case platform::DialogKind::OpenFiles:
    case platform::DialogKind::SaveFile:
        a.result = platform::DialogResult::Cancel;
        break;
    default:
        a.result = platform::DialogResult::Ok;
    }
    return a;
}

} // namespace testsupport

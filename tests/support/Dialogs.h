#pragma once
// Answers the program's dialogs from a test: queue answers, then read what was shown.
#include "platform/Dialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

class DialogRecorder {
public:
    DialogRecorder();  // installs the hook
    ~DialogRecorder(); // removes it

    // Answers used in order; when none is queued: Ok for boxes, Yes for a confirmation,
    // Cancel for the input prompt and the file dialogs.
    void answer(platform::DialogResult result, const QString& value = QString());
    void answerFiles(const QStringList& files); // an empty list cancels
    // Runs a callback while the dialog is "open" (the event loop goes on in real life).
    void onNext(std::function<void(const platform::DialogRequest&)> whileOpen);

    const QList<platform::DialogRequest>& shown() const { return shown_; }
    int count(platform::DialogKind kind) const;
    // The text of the last dialog of that kind, or an empty text.
    QString lastText(platform::DialogKind kind) const;
    void clear() { shown_.clear(); }

private:
    platform::DialogAnswer respond(const platform::DialogRequest& request);
    std::deque<platform::DialogAnswer> answers_;
    std::deque<std::function<void(const platform::DialogRequest&)>> whileOpen_;
    QList<platform::DialogRequest> shown_;
};

// Acts on the real modal dialog of type T once it is open (it may open after a run's steps);
// a failure of the test when none opens within five seconds.
template <typename T>
void whenModalOpens(std::function<void(T*)> act, int triesLeft = 250)
{
    QTimer::singleShot(20, [act, triesLeft] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
            return act(dialog);
        if (triesLeft > 0)
            whenModalOpens<T>(act, triesLeft - 1);
        else
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " opened";
    });
}

} // namespace testsupport

#include "support/TickRecorder.h"

#include <QTimer>
#include <QTimerEvent>

namespace testsupport {

TickRecorder::TickRecorder(QTimer* timer) : timer_(timer) { timer->installEventFilter(this); }

bool TickRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // The timer's own timer event is what becomes its timeout signal.
    if (watched == timer_ && event->type() == QEvent::Timer &&
        static_cast<QTimerEvent*>(event)->timerId() == timer_->timerId()) {
        const Clock::time_point now = Clock::now();
        ticks.push_back(now);
        if (beforeTick)
            beforeTick(now);
    }
    return false;
}

} // namespace testsupport

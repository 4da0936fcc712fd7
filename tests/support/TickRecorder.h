#pragma once
// The moments at which a timer ticks, on the steady clock, each taken as the tick arrives and
// before any handler of the timer runs.
#include <QObject>
#include <chrono>
#include <functional>
#include <vector>

class QTimer;

namespace testsupport {

class TickRecorder : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickRecorder(QTimer* timer);

    std::vector<Clock::time_point> ticks;
    // Runs at each tick once its moment is taken, before the timer's own handlers.
    std::function<void(Clock::time_point)> beforeTick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* timer_;
};

} // namespace testsupport

// A local QEventLoop with a QSocketNotifier and a precise QTimer.
#include "ui/event_loop_waiter.h"

#include <poll.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace ui {

struct EventLoopWaiter::Wait {
    QEventLoop loop;
    // Anything that ends the loop without a notifier or timer (cancel, the program quitting)
    // counts as cancelled.
    core::WaitResult result = core::WaitResult::Cancelled;
    Wait* outer = nullptr;
};

core::WaitResult EventLoopWaiter::waitReadable(int fd, core::Clock::time_point deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) return core::WaitResult::Ready;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - core::Clock::now());
    if (left.count() <= 0) return core::WaitResult::TimedOut;

    Wait wait;
    wait.outer = current_;
    current_ = &wait;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&notifier, &QSocketNotifier::activated, &wait.loop, [&wait] {
        wait.result = core::WaitResult::Ready;
        wait.loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &wait.loop, [&wait] {
        wait.result = core::WaitResult::TimedOut;
        wait.loop.quit();
    });
    timer.start(static_cast<int>(left.count()));
    wait.loop.exec();
    current_ = wait.outer;
    return wait.result;
}

void EventLoopWaiter::cancel() {
    if (!current_) return;
    current_->result = core::WaitResult::Cancelled;
    current_->loop.quit();
}

}  // namespace ui

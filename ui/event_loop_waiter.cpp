// A local QEventLoop per nesting depth with its QSocketNotifier and precise QTimer.
#include "ui/event_loop_waiter.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace ui {

struct EventLoopWaiter::Level {
    QEventLoop loop;
    // Left running after a wait: the next wait, whose deadline is mostly later (the next
    // probe's), keeps it and is woken once early instead of arming it anew each time.
    QTimer timer;
    core::Clock::time_point armedFor;
    std::unique_ptr<QSocketNotifier> notifier;
    core::Clock::time_point deadline;
    bool waiting = false;
    // Anything that ends the loop without the notifier, the timer or cancel() (the program
    // quitting) counts as cancelled.
    core::WaitResult result = core::WaitResult::Cancelled;
    bool settled = false;

    Level() {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            if (!waiting || settled) return;
            if (core::Clock::now() < deadline)
                arm();
            else
                settle(core::WaitResult::TimedOut);
        });
    }

    // Ready to wake the wait at its deadline, or before it.
    void arm() {
        const auto now = core::Clock::now();
        if (timer.isActive() && armedFor <= deadline) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const auto ms = std::min<long long>(left.count(), INT_MAX);
        timer.start(static_cast<int>(ms));
        armedFor = now + std::chrono::milliseconds(ms);
    }

    // fd < 0: a pause, watching no descriptor.
    void watch(int fd) {
        if (fd < 0) {
            stopWatching();
            return;
        }
        if (notifier && notifier->socket() == fd) {
            notifier->setEnabled(true);
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [this] {
            if (!settled) settle(core::WaitResult::Ready);
        });
    }

    // The first outcome stays: the notifier is off at once, so a descriptor that stays
    // readable does not fire again inside a nested wait, and a later time-out cannot replace it.
    void settle(core::WaitResult outcome) {
        result = outcome;
        settled = true;
        stopWatching();
        loop.quit();
    }

    void stopWatching() {
        if (notifier) notifier->setEnabled(false);
    }
};

EventLoopWaiter::EventLoopWaiter() = default;
EventLoopWaiter::~EventLoopWaiter() = default;

core::WaitResult EventLoopWaiter::waitReadable(int fd, core::Clock::time_point deadline) {
    // Past the deadline nothing more is read, however much is waiting.
    if (core::Clock::now() >= deadline) return core::WaitResult::TimedOut;

    if (depth_ == levels_.size()) levels_.push_back(std::make_unique<Level>());
    Level& wait = *levels_[depth_];
    wait.result = core::WaitResult::Cancelled;
    wait.settled = false;
    wait.deadline = deadline;
    wait.watch(fd);
    wait.arm();
    wait.waiting = true;
    ++depth_;
    wait.loop.exec();
    --depth_;
    wait.waiting = false;
    wait.stopWatching();
    return wait.result;
}

core::WaitResult EventLoopWaiter::pauseUntil(core::Clock::time_point until) {
    return waitReadable(-1, until);
}

void EventLoopWaiter::cancel() {
    if (depth_ > 0) levels_[depth_ - 1]->settle(core::WaitResult::Cancelled);
}

}  // namespace ui

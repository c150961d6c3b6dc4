// EventLoopWaiter: its bound, the event loop turning during every wait (flooded or not),
// cancel and quitting, and waits nested inside each other.
#include "ui/event_loop_waiter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <optional>

#include "tests/support/event_counter.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/readable_fd.h"

namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::WaitResult;

std::chrono::milliseconds msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The longest time between turns of a 5 ms timer.
class Ticker {
  public:
    Ticker() {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
        timer_.setTimerType(Qt::PreciseTimer);
        since_.start();
        timer_.start(5);
    }
    qint64 longestGapMs() const { return std::max(longest_, since_.elapsed()); }

  private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

class EventLoopWaiterTest : public ::testing::Test {
  protected:
    void SetUp() override { test::qtApp(); }
    ui::EventLoopWaiter waiter;
};

TEST_F(EventLoopWaiterTest, ReadyOnlyWithinTheDeadline) {
    const struct {
        const char* name;
        bool readableBefore;
        int writeAfterMs;  // -1: no write during the wait
        std::chrono::milliseconds deadline;
        WaitResult expected;
        std::chrono::milliseconds earliest;  // the wait may not end sooner
    } cases[] = {
        {"readable, deadline already passed", true, -1, -1ms, WaitResult::TimedOut, 0ms},
        {"readable", true, -1, 2000ms, WaitResult::Ready, 0ms},
        {"becomes readable", false, 30, 2000ms, WaitResult::Ready, 29ms},
        {"stays silent", false, -1, 80ms, WaitResult::TimedOut, 80ms},
    };
    for (const auto& c : cases) {
        test::Pipe pipe;
        if (c.readableBefore) pipe.write();
        Ticker ticker;
        // Taken before the write is scheduled, and a precise timer never fires early.
        const auto start = Clock::now();
        if (c.writeAfterMs >= 0)
            QTimer::singleShot(c.writeAfterMs, Qt::PreciseTimer, [&pipe] { pipe.write(); });
        EXPECT_EQ(waiter.waitReadable(pipe.readFd(), start + c.deadline), c.expected) << c.name;
        EXPECT_GE(msSince(start), c.earliest) << c.name;
        EXPECT_LT(msSince(start), c.earliest + 1000ms) << c.name;
        EXPECT_LT(ticker.longestGapMs(), 50) << c.name;
        QApplication::processEvents();  // a write that was not due yet
    }
}

TEST_F(EventLoopWaiterTest, EachWaitTimesOutAtItsOwnDeadlineAfterAnEarlierWait) {
    // One probe answered at once, then a silent one with a later deadline, then one with an
    // earlier deadline: neither may end at a deadline of another.
    test::Pipe answered, silent;
    answered.write();
    auto start = Clock::now();
    EXPECT_EQ(waiter.waitReadable(answered.readFd(), start + 100ms), WaitResult::Ready);
    start = Clock::now();
    EXPECT_EQ(waiter.waitReadable(silent.readFd(), start + 300ms), WaitResult::TimedOut);
    EXPECT_GE(msSince(start), 299ms);
    start = Clock::now();
    EXPECT_EQ(waiter.waitReadable(answered.readFd(), start + 5s), WaitResult::Ready);
    EXPECT_EQ(waiter.waitReadable(silent.readFd(), start + 50ms), WaitResult::TimedOut);
    EXPECT_LT(msSince(start), 1s);
}

TEST_F(EventLoopWaiterTest, FloodStillTurnsTheLoopAndCancelEndsIt) {
    // A read loop over a descriptor that stays readable, as a flooding peer keeps it: each
    // wait lets timers and painting run, so a cancel from a timer ends the loop in its period.
    test::Pipe pipe;
    pipe.write();
    QTimer::singleShot(30, [&] { waiter.cancel(); });
    Ticker ticker;
    const auto start = Clock::now();
    WaitResult result = WaitResult::Ready;
    while (result == WaitResult::Ready && msSince(start) < 2s)
        result = waiter.waitReadable(pipe.readFd(), start + 10s);
    EXPECT_EQ(result, WaitResult::Cancelled);
    EXPECT_LT(msSince(start), 30ms + 200ms);
    EXPECT_LT(ticker.longestGapMs(), 50);
}

TEST_F(EventLoopWaiterTest, APauseLetsItsTimePassWithTheLoopTurning) {
    Ticker ticker;
    auto start = Clock::now();
    EXPECT_EQ(waiter.pauseUntil(start + 60ms), WaitResult::TimedOut);
    EXPECT_GE(msSince(start), 59ms);
    EXPECT_LT(ticker.longestGapMs(), 50);

    QTimer::singleShot(20, [&] { waiter.cancel(); });
    start = Clock::now();
    EXPECT_EQ(waiter.pauseUntil(start + 5s), WaitResult::Cancelled);
    EXPECT_LT(msSince(start), 1s);
}

TEST_F(EventLoopWaiterTest, CancelEndsOnlyTheWaitInProgress) {
    test::Pipe pipe;
    waiter.cancel();  // no wait yet: no effect on the next
    QTimer::singleShot(20, [&] { waiter.cancel(); });
    const auto start = Clock::now();
    EXPECT_EQ(waiter.waitReadable(pipe.readFd(), start + 5s), WaitResult::Cancelled);
    EXPECT_LT(msSince(start), 1s);
    pipe.write();
    EXPECT_EQ(waiter.waitReadable(pipe.readFd(), Clock::now() + 5s), WaitResult::Ready);
}

TEST_F(EventLoopWaiterTest, QuittingTheProgramEndsEveryWaitAtOnce) {
    test::Pipe pipe;
    std::optional<WaitResult> during, after;
    std::chrono::milliseconds took{};
    QTimer::singleShot(0, [&] {
        const auto start = Clock::now();
        during = waiter.waitReadable(pipe.readFd(), start + 5s);
        // A read loop that waits again is not held either.
        after = waiter.waitReadable(pipe.readFd(), Clock::now() + 5s);
        took = msSince(start);
    });
    QTimer::singleShot(20, [] { QApplication::exit(0); });
    QTimer::singleShot(3000, [] { QApplication::exit(1); });  // the wait ignored the quit
    EXPECT_EQ(QApplication::exec(), 0);
    QApplication::processEvents();  // the second quit, had the wait run that long
    EXPECT_EQ(during, WaitResult::Cancelled);
    EXPECT_EQ(after, WaitResult::Cancelled);
    EXPECT_LT(took, 1s);
}

TEST_F(EventLoopWaiterTest, NestedWaitsKeepEachOutcome) {
    // An outer wait (a probe) runs an inner one from a timer (a lookup started from a menu).
    // The outer returns only after the inner, with what happened first to its own descriptor.
    const struct {
        const char* name;
        int outerWriteMs;  // -1: never
        std::chrono::milliseconds outerDeadline;
        int innerWriteMs;  // -1: never
        std::chrono::milliseconds innerDeadline;
        WaitResult outer, inner;
    } cases[] = {
        {"outer readable during the inner", 60, 3000ms, -1, 300ms, WaitResult::Ready,
         WaitResult::TimedOut},
        {"outer readable, then its deadline passes during the inner", 60, 150ms, -1, 300ms,
         WaitResult::Ready, WaitResult::TimedOut},
        {"outer times out during the inner", -1, 100ms, 250, 3000ms, WaitResult::TimedOut,
         WaitResult::Ready},
        {"both readable", 60, 3000ms, 120, 3000ms, WaitResult::Ready, WaitResult::Ready},
    };
    for (const auto& c : cases) {
        test::Pipe outerPipe, innerPipe;
        ui::EventLoopWaiter innerWaiter;
        std::optional<WaitResult> inner;
        Clock::time_point innerEnded;
        QTimer::singleShot(20, [&] {
            inner = innerWaiter.waitReadable(innerPipe.readFd(), Clock::now() + c.innerDeadline);
            innerEnded = Clock::now();
        });
        if (c.outerWriteMs >= 0) QTimer::singleShot(c.outerWriteMs, [&] { outerPipe.write(); });
        if (c.innerWriteMs >= 0) QTimer::singleShot(c.innerWriteMs, [&] { innerPipe.write(); });

        // A notifier left on for a descriptor nobody reads would fire on every turn of the loop.
        test::EventCounter activations(QEvent::SockAct);
        Ticker ticker;
        const auto start = Clock::now();
        EXPECT_EQ(waiter.waitReadable(outerPipe.readFd(), start + c.outerDeadline), c.outer)
            << c.name;
        const auto outerEnded = Clock::now();
        EXPECT_EQ(inner, c.inner) << c.name;
        EXPECT_GE(outerEnded, innerEnded) << c.name;
        EXPECT_LT(msSince(start), 2s) << c.name;
        EXPECT_LE(activations.count, 4) << c.name;
        EXPECT_LT(ticker.longestGapMs(), 50) << c.name;
        QApplication::processEvents();
    }
}

}  // namespace

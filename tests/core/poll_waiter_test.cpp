// PollWaiter keeps the waiter's bound: readiness before the deadline, never after it.
#include "core/poll_waiter.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/readable_fd.h"

namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::WaitResult;

TEST(PollWaiter, ReadyOnlyWithinTheDeadline) {
    const struct {
        const char* name;
        bool readableBefore;
        std::chrono::milliseconds writeAfter;  // 0: no write during the wait
        std::chrono::milliseconds deadline;    // from the start of the wait
        WaitResult expected;
        std::chrono::milliseconds earliest;  // the wait may not end sooner
    } cases[] = {
        {"readable, deadline already passed", true, 0ms, -1ms, WaitResult::TimedOut, 0ms},
        {"readable", true, 0ms, 2000ms, WaitResult::Ready, 0ms},
        {"becomes readable", false, 30ms, 2000ms, WaitResult::Ready, 30ms},
        {"stays silent", false, 0ms, 80ms, WaitResult::TimedOut, 80ms},
    };
    for (const auto& c : cases) {
        test::Pipe pipe;
        if (c.readableBefore) pipe.write();
        core::PollWaiter waiter;
        waiter.cancel();  // before the wait: no effect on it
        // Taken before the writer starts, so its write cannot come sooner than writeAfter.
        const auto start = Clock::now();
        std::thread writer;
        if (c.writeAfter > 0ms)
            writer = std::thread([&] {
                std::this_thread::sleep_for(c.writeAfter);
                pipe.write();
            });
        EXPECT_EQ(waiter.waitReadable(pipe.readFd(), start + c.deadline), c.expected) << c.name;
        EXPECT_GE(Clock::now() - start, c.earliest) << c.name;
        if (writer.joinable()) writer.join();
    }
}

}  // namespace

// Test double of a descriptor waiter. duringWait runs inside the next wait, as the event loop
// would run a handler (Stop, Close) there, and a cancel from it ends that wait. Otherwise the
// wait answers result at once, or, when result holds nothing, waits on the descriptor with poll().
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "core/fd_waiter.h"
#include "core/poll_waiter.h"

namespace test {

class FakeWaiter final : public core::FdWaiter {
  public:
    std::optional<core::WaitResult> result = core::WaitResult::Ready;
    std::function<void()> duringWait;

    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override {
        if (handlerCancels()) return core::WaitResult::Cancelled;
        if (result) return *result;
        return poll_.waitReadable(fd, deadline);
    }
    // A pause really lets the time pass, so that a paced loop keeps its real pace in tests.
    core::WaitResult pauseUntil(core::Clock::time_point until) override {
        if (handlerCancels()) return core::WaitResult::Cancelled;
        return poll_.pauseUntil(until);
    }
    void cancel() override { cancelled_ = true; }

  private:
    bool handlerCancels() {
        cancelled_ = false;
        if (auto run = std::exchange(duringWait, nullptr)) run();
        return cancelled_;
    }

    bool cancelled_ = false;
    core::PollWaiter poll_;
};

}  // namespace test

// The waits of a command-line trace, which Ctrl+C ends as Stop ends the window's.
#pragma once

#include <atomic>
#include <functional>

#include "core/fd_waiter.h"

namespace app {

// poll(), with SIGINT and SIGTERM turned into a byte on a pipe that every wait watches too: the
// first one that sees it calls onInterrupt (which stops the trace) and ends Cancelled, as does
// every wait after it. A second signal ends the program as usual. One at a time per program.
class InterruptWaiter final : public core::FdWaiter {
  public:
    InterruptWaiter();
    // Puts the signals' usual handling back.
    ~InterruptWaiter() override;
    InterruptWaiter(const InterruptWaiter&) = delete;
    InterruptWaiter& operator=(const InterruptWaiter&) = delete;

    void onInterrupt(std::function<void()> handler) { onInterrupt_ = std::move(handler); }
    bool interrupted() const { return interrupted_; }

    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override;
    core::WaitResult pauseUntil(core::Clock::time_point until) override;
    void cancel() override { cancelled_ = true; }

  private:
    std::function<void()> onInterrupt_;
    std::atomic<bool> cancelled_{false};
    bool interrupted_ = false;
};

}  // namespace app

// Waiting for a descriptor while the event loop keeps the windows alive.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/fd_waiter.h"

namespace ui {

// Runs a local event loop woken by a socket notifier and a timer, so the windows repaint and
// menus, Stop and Exit act during the wait. Every wait turns the event loop at least once, also
// when the descriptor is readable already, so a peer that keeps it readable cannot stall the
// windows. Waits may nest (a lookup started from a menu during a trace): an outer wait whose
// descriptor becomes readable meanwhile keeps that result and returns it once the inner ends.
class EventLoopWaiter final : public core::FdWaiter {
  public:
    EventLoopWaiter();
    ~EventLoopWaiter() override;
    EventLoopWaiter(const EventLoopWaiter&) = delete;
    EventLoopWaiter& operator=(const EventLoopWaiter&) = delete;

    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override;
    core::WaitResult pauseUntil(core::Clock::time_point until) override;
    // Ends the innermost wait in progress with Cancelled, even when its descriptor has just
    // become readable.
    void cancel() override;

  private:
    struct Level;
    // One per nesting depth, kept for the next wait at that depth: its notifier is made anew
    // only when the descriptor changes.
    std::vector<std::unique_ptr<Level>> levels_;
    std::size_t depth_ = 0;
};

}  // namespace ui

// Waiting for a descriptor while the event loop keeps the windows alive.
#pragma once

#include "core/fd_waiter.h"

class QEventLoop;

namespace ui {

// Runs a local event loop woken by a socket notifier and a timer, so the windows repaint and
// menus, Stop and Exit act during the wait.
class EventLoopWaiter final : public core::FdWaiter {
  public:
    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override;
    void cancel() override;

  private:
    struct Wait;
    Wait* current_ = nullptr;  // innermost wait in progress; waits may nest
};

}  // namespace ui

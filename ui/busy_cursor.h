// The hourglass pointer for the life of a guard object, restored on every path; and a waiter
// that shows it while it waits.
#pragma once

#include "core/fd_waiter.h"

namespace ui {

class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Shows the hourglass while each wait of the operation runs, and only then: a dialog or a box
// that the operation opens between its waits keeps the ordinary pointer.
class BusyWaiter final : public core::FdWaiter {
  public:
    explicit BusyWaiter(core::FdWaiter& inner) : inner_(inner) {}
    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override;
    core::WaitResult pauseUntil(core::Clock::time_point until) override;
    void cancel() override { inner_.cancel(); }

  private:
    core::FdWaiter& inner_;
};

}  // namespace ui

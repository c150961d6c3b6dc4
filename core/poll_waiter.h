// An FdWaiter over plain poll(): for command-line tools and tests that run no event loop.
#pragma once

#include <atomic>

#include "core/fd_waiter.h"

namespace core {

class PollWaiter final : public FdWaiter {
  public:
    WaitResult waitReadable(int fd, Clock::time_point deadline) override;
    WaitResult pauseUntil(Clock::time_point until) override;
    void cancel() override { cancelled_ = true; }

  private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace core

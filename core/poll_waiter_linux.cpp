// poll()-based waiting, retried across signals until the deadline.
#include <poll.h>

#include <cerrno>

#include "core/poll_waiter.h"

namespace core {

WaitResult PollWaiter::waitReadable(int fd, Clock::time_point deadline) {
    cancelled_ = false;
    for (;;) {
        if (cancelled_) return WaitResult::Cancelled;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return WaitResult::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return WaitResult::Ready;
        if (n < 0 && errno != EINTR) return WaitResult::Ready;  // let the read report the error
    }
}

// poll() passes over a negative descriptor, so this waits for the time alone.
WaitResult PollWaiter::pauseUntil(Clock::time_point until) { return waitReadable(-1, until); }

}  // namespace core

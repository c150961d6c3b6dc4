// Waiting for a descriptor to become readable, without tying the logic to an event loop.
#pragma once

#include <chrono>

namespace core {

enum class WaitResult { Ready, TimedOut, Cancelled };

using Clock = std::chrono::steady_clock;

class FdWaiter {
  public:
    virtual ~FdWaiter() = default;
    // Returns Ready once fd can be read, TimedOut when the deadline passes first, and
    // Cancelled when the wait was ended otherwise (cancel(), or the program quitting).
    virtual WaitResult waitReadable(int fd, Clock::time_point deadline) = 0;
    // Lets time pass until then without reading anything, as a wait whose descriptor never
    // becomes readable: TimedOut when the time has come, Cancelled as above.
    virtual WaitResult pauseUntil(Clock::time_point until) = 0;
    // Ends the wait in progress, if any (called from inside it, e.g. by a Stop button);
    // it has no effect on later waits.
    virtual void cancel() = 0;
};

}  // namespace core

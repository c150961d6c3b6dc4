// The helper's pace: a token bucket that lets a burst through at once and then holds probes to a
// steady rate.
#pragma once

#include <chrono>

namespace probe {

// 256 probes at once, then one every 2 ms (500 a second): more than a trace ever sends in a row,
// far less than a flood.
inline constexpr int kProbeBurst = 256;
inline constexpr std::chrono::milliseconds kProbeInterval{2};

class TokenBucket {
  public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(int burst, Clock::duration interval);

    // Takes one token: how long from now to wait before the probe may go (zero while tokens are
    // left).
    Clock::duration take(Clock::time_point now);

  private:
    Clock::duration interval_;
    // How far ahead of the steady rate a burst may run: all tokens but the one being taken.
    Clock::duration tolerance_;
    // When the bucket is full again; in the past while it is.
    Clock::time_point full_ = Clock::time_point::min();
};

}  // namespace probe

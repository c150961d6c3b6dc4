// The token bucket kept as the time it is full again: each token taken moves that time one
// interval on, and a token is there while that time lies less than the whole bucket ahead.
#include "trace/probe/token_bucket.h"

#include <algorithm>

namespace probe {

TokenBucket::TokenBucket(int burst, Clock::duration interval)
    : interval_(interval), tolerance_(interval * (burst - 1)) {}

TokenBucket::Clock::duration TokenBucket::take(Clock::time_point now) {
    full_ = std::max(full_, now);
    const Clock::time_point sendAt = std::max(now, full_ - tolerance_);
    full_ += interval_;
    return sendAt - now;
}

}  // namespace probe

// Unit tests of the helper's pace: a burst at once, then a steady rate, and a trace never held.
#include "trace/probe/token_bucket.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using namespace std::chrono_literals;
using Clock = TokenBucket::Clock;

const Clock::time_point kStart = Clock::time_point{} + 1h;

// Takes count tokens from now on, waiting as told before each probe; returns when the last went.
Clock::time_point sendAsTold(TokenBucket& bucket, int count, Clock::time_point now) {
    for (int i = 0; i < count; ++i) now += bucket.take(now);
    return now;
}

TEST(TokenBucket, BurstAtOnceThenOneEveryInterval) {
    TokenBucket bucket(kProbeBurst, kProbeInterval);
    EXPECT_EQ(sendAsTold(bucket, kProbeBurst, kStart), kStart);
    EXPECT_EQ(bucket.take(kStart), kProbeInterval);
    // 500 more after the burst take a second: 500 a second sustained.
    TokenBucket fresh(kProbeBurst, kProbeInterval);
    EXPECT_EQ(sendAsTold(fresh, kProbeBurst + 500, kStart) - kStart, 1s);
}

TEST(TokenBucket, RefillsWhileIdleUpToTheBurst) {
    TokenBucket bucket(kProbeBurst, kProbeInterval);
    Clock::time_point now = sendAsTold(bucket, kProbeBurst, kStart);
    // Half the bucket back after half its refill time.
    now += kProbeInterval * (kProbeBurst / 2);
    EXPECT_EQ(sendAsTold(bucket, kProbeBurst / 2, now), now);
    EXPECT_EQ(bucket.take(now), kProbeInterval);
    // A long pause fills it, but with no more than the burst.
    now += 1h;
    EXPECT_EQ(sendAsTold(bucket, kProbeBurst, now), now);
    EXPECT_EQ(bucket.take(now), kProbeInterval);
}

TEST(TokenBucket, ATraceIsNeverHeld) {
    // 255 answered hops, one every millisecond: faster than the steady rate, within the burst.
    TokenBucket bucket(kProbeBurst, kProbeInterval);
    Clock::time_point now = kStart;
    for (int ttl = 1; ttl <= 255; ++ttl, now += 1ms) EXPECT_EQ(bucket.take(now), 0ms) << ttl;
}

}  // namespace
}  // namespace probe

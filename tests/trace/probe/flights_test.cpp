// The helper's table of probes in flight and the round trip it measures from the kernel's stamps.
#include "trace/probe/flights.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

TEST(RoundTrip, ByTheKernelsStampsUnlessTheSystemClockWasSetMeanwhile) {
    const Clock::time_point t0 = Clock::time_point() + 1h;
    const auto real0 = std::chrono::nanoseconds(1767370503120000000);
    const struct {
        const char* name;
        std::optional<std::chrono::nanoseconds> sentReal, receivedReal;
        // The steady time is 120us in all five cases, so an expected 120us means the fallback,
        // except in "read at once", where both clocks agree. Only "stamped" shows the stamps in
        // use: 57300ns, cut to whole microseconds, gives 57us.
        Clock::duration steady;  // from departure to the helper's read
        microseconds expected;
    } cases[] = {
        {"stamped", real0, real0 + 57300ns, 120us, 57us},
        {"read at once", real0, real0 + 120us, 120us, 120us},
        {"no stamp on the answer", real0, std::nullopt, 120us, 120us},
        {"clock set back", real0, real0 - 5s, 120us, 120us},
        {"clock set forward", real0, real0 + 5s, 120us, 120us},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundTrip({c.sentReal, t0}, {c.receivedReal, t0 + c.steady}), c.expected)
            << c.name;
    }
}

TEST(Flights, TakenByFamilyAndSequenceAndExpiredInTheOrderTheyLeft) {
    // A fixed instant stands in for now, so no deadline below depends on when the test runs.
    const Clock::time_point t0 = Clock::time_point() + 1h;
    const core::IpAddress v4 = *core::parseIpAddress("10.0.0.2");
    const core::IpAddress v6 = *core::parseIpAddress("2001:db8::2");
    Flights flights;
    EXPECT_EQ(flights.nextDeadline(), Clock::time_point::max());
    // Deadlines go in as 3s, 1s, 2s, so the earliest is neither the first nor the last added.
    flights.add({1, v4, 7, {}, t0 + 3s});
    flights.add({2, v6, 7, {}, t0 + 1s});
    flights.add({std::nullopt, v4, 8, {}, t0 + 2s});
    EXPECT_TRUE(flights.untaggedOut());
    EXPECT_EQ(flights.nextDeadline(), t0 + 1s);

    // The same sequence of the other family's socket is another probe.
    const auto taken = flights.take(core::IpFamily::V6, 7);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->tag, 2u);
    // Taking removes the entry, so a duplicate answer finds nothing.
    EXPECT_FALSE(flights.take(core::IpFamily::V6, 7));

    // A deadline equal to the given time counts as expired. The 1s probe was already taken and the
    // 3s one is not yet due, which leaves the untagged one.
    const auto expired = flights.expire(t0 + 2s);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_FALSE(expired[0].tag);
    EXPECT_FALSE(flights.untaggedOut());
    EXPECT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights.take(core::IpFamily::V4, 7)->tag, 1u);
    EXPECT_TRUE(flights.empty());
}

}  // namespace
}  // namespace probe

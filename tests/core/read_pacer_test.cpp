// The read pacer: an exchange's few reads pass at once, a flood gets a slice's worth at a time.
#include "core/read_pacer.h"

#include <gtest/gtest.h>

namespace {

using core::ReadPacer;
using namespace std::chrono_literals;

TEST(ReadPacer, ASlicesWorthOfReadsPassThenItPausesUntilTheSliceEnds) {
    ReadPacer pacer;
    const core::Clock::time_point start = core::Clock::now();
    for (int i = 0; i < ReadPacer::kReadsPerSlice; ++i)
        EXPECT_FALSE(pacer.pauseBeforeRead(start + 1ms)) << "read " << i;
    const auto pause = pacer.pauseBeforeRead(start + 2ms);
    ASSERT_TRUE(pause);
    EXPECT_EQ(*pause, start + 1ms + ReadPacer::kSlice);
    // After the pause the next slice has begun with that read: the budget is renewed.
    for (int i = 1; i < ReadPacer::kReadsPerSlice; ++i)
        EXPECT_FALSE(pacer.pauseBeforeRead(*pause + 1ms)) << "read " << i << " after the pause";
    EXPECT_TRUE(pacer.pauseBeforeRead(*pause + 2ms));
}

TEST(ReadPacer, ReadsSpreadOverTimeNeverPause) {
    ReadPacer pacer;
    const core::Clock::time_point start = core::Clock::now();
    for (int i = 0; i < 10 * ReadPacer::kReadsPerSlice; ++i)
        EXPECT_FALSE(pacer.pauseBeforeRead(start + i * ReadPacer::kSlice / 4)) << "read " << i;
}

}  // namespace

// Pacing the reads of a wait that keeps receiving what it drops, so that a flood costs little.
#pragma once

#include <chrono>
#include <optional>

#include "core/fd_waiter.h"

namespace core {

// So many reads a slice of time, then a pause until the slice ends. An ordinary exchange reads
// a handful of times and never pauses; a peer that keeps the descriptor readable with what the
// wait drops gets that many reads a slice and no more, and the rest waits in the kernel.
class ReadPacer {
  public:
    static constexpr int kReadsPerSlice = 16;
    static constexpr Clock::duration kSlice = std::chrono::milliseconds(10);

    // Before each read: the time to pause until first, when this slice's reads are spent.
    std::optional<Clock::time_point> pauseBeforeRead(Clock::time_point now);

  private:
    Clock::time_point sliceStart_{};
    int reads_ = kReadsPerSlice;  // the first read starts a slice
};

}  // namespace core

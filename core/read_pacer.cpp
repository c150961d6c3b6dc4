// The read budget of one slice, renewed when the slice has passed.
#include "core/read_pacer.h"

namespace core {

std::optional<Clock::time_point> ReadPacer::pauseBeforeRead(Clock::time_point now) {
    if (now - sliceStart_ >= kSlice) {
        sliceStart_ = now;
        reads_ = 0;
    }
    if (reads_ >= kReadsPerSlice) {
        const Clock::time_point next = sliceStart_ + kSlice;
        sliceStart_ = next;
        reads_ = 1;  // the read after the pause is the next slice's first
        return next;
    }
    ++reads_;
    return std::nullopt;
}

}  // namespace core

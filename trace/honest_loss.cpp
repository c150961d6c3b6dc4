// The honest-loss rule over a report's hops.
#include "trace/honest_loss.h"

namespace trace {

std::vector<LossReading> lossReadings(const TraceReport& report) {
    const auto& hops = report.hops;
    std::vector<LossReading> readings(hops.size(), LossReading::None);
    // From the far end back: whether some hop beyond the one at hand lost nothing.
    bool losslessBeyond = false;
    for (std::size_t i = hops.size(); i-- > 0;) {
        const ReportHop& hop = hops[i];
        const bool lost = hop.received() < hop.sent;
        if (lost) readings[i] = losslessBeyond ? LossReading::OwnAnswers : LossReading::Loss;
        if (hop.sent > 0 && !lost) losslessBeyond = true;
    }
    return readings;
}

}  // namespace trace

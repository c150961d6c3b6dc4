// How a hop's loss is to be read: a router that answers fewer probes than it is sent, while a
// hop beyond it answers every one, limits its own answers; the traffic through it is not lost.
#pragma once

#include <vector>

#include "trace/trace_report.h"

namespace trace {

enum class LossReading {
    None,        // every probe counted so far was answered
    Loss,        // probes were lost on the way, as far as this hop shows
    OwnAnswers,  // a hop beyond answers everything: this one only limits its own answers
};

// One reading per hop of report, hops[i] read as readings[i]. The last hop (the target, once
// reached) is never read as limiting its own answers: its row is the one that counts.
std::vector<LossReading> lossReadings(const TraceReport& report);

// What the window says of a hop read as OwnAnswers.
inline constexpr const char* kOwnAnswersNote =
    "This router answers fewer probes than it is sent, while a hop beyond it answers every one: "
    "it limits its own answers, and no traffic is lost here.";

}  // namespace trace

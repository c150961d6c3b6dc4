// The report as one JSON document.
#pragma once

#include <string>

#include "trace/trace_report.h"

namespace trace {

// {"target": {"input", "address", "family"}, "probe": {"method", "size", "port"}, "started",
// "ended", "end": {"kind", "reason"}, "rounds", "hops": [{"ttl", "sent", "received", "loss_pct",
// "hosts": [{"address", "name", "sent", "received", "loss_pct", "last_ms", "avg_ms", "best_ms",
// "worst_ms", "stdev_ms"}]}]}, in UTF-8. Numbers are numbers, times in milliseconds to the
// microsecond; what is absent is null.
std::string reportJson(const TraceReport& report);

}  // namespace trace

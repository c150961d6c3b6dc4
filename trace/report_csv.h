// The report as CSV (RFC 4180): a header row, then a row per TTL and answering host.
#pragma once

#include <string>

#include "trace/trace_report.h"

namespace trace {

// Columns ttl,address,name,sent,received,loss_pct,last_ms,avg_ms,best_ms,worst_ms,stdev_ms;
// a silent TTL is one row with an empty address and no times. Rows end in CR LF.
std::string reportCsv(const TraceReport& report);

}  // namespace trace

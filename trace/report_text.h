// The report as text: a single trace as the report's lines, rounds as a table of figures.
#pragma once

#include <string>

#include "trace/trace_report.h"

namespace trace {

// For a single trace exactly what the main window's report shows for it, its lines broken by
// LF; for rounds an aligned table, a line per TTL and answering host.
std::string reportText(const TraceReport& report);

}  // namespace trace

// A route trace from the command line: the window's trace engine with no window and no display,
// one document on standard output and what went wrong on standard error.
#pragma once

#include "app/command_line.h"

namespace app {

// 0 when the trace ran, whatever its end (which the document states); 1 when it could not (a
// host that does not resolve, no permission to send ICMP, an address that cannot be probed) or
// its document could not be written, and then nothing is printed. Ctrl+C stops the trace, whose
// document is printed all the same.
int runTraceCommand(const TraceCommand& command);

}  // namespace app

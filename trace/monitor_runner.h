// The monitor's rounds run with no event loop of the caller's: for the command line, the tests
// and the benchmark.
#pragma once

#include "core/fd_waiter.h"
#include "trace/echo_sender.h"
#include "trace/route_monitor.h"

namespace trace {

// Runs a started monitor until it ends, waiting with waiter for the sender's outcomes and for
// each round's time; cancelling that wait stops it.
void runRounds(RouteMonitor& monitor, EchoSender& sender, core::FdWaiter& waiter);

}  // namespace trace

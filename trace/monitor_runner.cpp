// Waiting for the monitor's next round or its sender's outcomes, whichever comes first.
#include "trace/monitor_runner.h"

#include <algorithm>

namespace trace {

void runRounds(RouteMonitor& monitor, EchoSender& sender, core::FdWaiter& waiter) {
    // A wait is never longer than this, whatever the monitor asks for.
    constexpr std::chrono::seconds kLongestWait{1};
    while (monitor.running()) {
        monitor.collect(core::Clock::now());
        const core::Clock::time_point now = core::Clock::now();
        const core::Clock::time_point next = std::min(monitor.advance(now), now + kLongestWait);
        if (!monitor.running()) return;
        if (waiter.waitReadable(sender.outcomeFd(), next) == core::WaitResult::Cancelled)
            monitor.stop();
    }
}

}  // namespace trace

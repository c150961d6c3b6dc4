// What a host lookup costs the trace before its first probe: a typed address, and a name from
// the hosts file looked up on the caller's thread against on a lookup thread that hands its
// answer back to a window's event loop.
//   host_lookup [NAME [ROUNDS]]   (NAME: localhost; ROUNDS: 200)
// Prints the median and the 90th percentile of each, in microseconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/host_resolver.h"
#include "ui/event_loop_waiter.h"

namespace {

void report(const char* what, const std::function<bool()>& lookUp, int rounds) {
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const bool found = lookUp();
        us.push_back(clock.nsecsElapsed() / 1e3);
        if (!found) {
            std::printf("%-56s not found\n", what);
            return;
        }
        // As after each trace: the lookup thread is ready again once the window is idle.
        QCoreApplication::processEvents();
    }
    std::sort(us.begin(), us.end());
    std::printf("%-56s %9.1f %9.1f\n", what, us[us.size() / 2], us[us.size() * 9 / 10]);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::string name = argc > 1 ? argv[1] : "localhost";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    core::SystemHostResolver resolver;
    resolver.prepare();
    ui::EventLoopWaiter waiter;

    std::printf("%-56s %9s %9s\n", "lookup", "median_us", "p90_us");
    report(
        "typed address 192.0.2.9, on the caller's thread",
        [&] { return resolver.firstAddress("192.0.2.9", waiter).address.has_value(); }, rounds);
    report(("name " + name + ", getaddrinfo on the caller's thread").c_str(),
           [&] { return core::systemAddressOf(name).has_value(); }, rounds);
    report(("name " + name + ", on the lookup thread").c_str(),
           [&] { return resolver.firstAddress(name, waiter).address.has_value(); }, rounds);
    return 0;
}

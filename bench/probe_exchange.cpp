// Measures one probe's exchange with the ICMP helper on a loopback target: the request line
// to the helper, its echo, the answer line back and the wait for it, through the window's
// event-loop waiter and through plain poll(). Prints microseconds per probe (medians of rounds
// of back-to-back probes), wall time beside the loopback round trip as ping measures it, and
// the CPU time the program itself spent, which a busy machine blurs far less.
//   probe_exchange [ROUNDS]      (needs ICMP: root, the helper's capability or ping sockets)
#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/poll_waiter.h"
#include "trace/probe_echo_service.h"
#include "ui/event_loop_waiter.h"

namespace {

// Within the helper's burst allowance, so its pacing never shows.
constexpr int kProbesPerRound = 200;

double cpuMicros() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& t) {
        return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PerProbe {
    std::vector<double> wall, cpu;  // microseconds, one per round
};

// A fresh helper per round.
PerProbe rounds(core::FdWaiter& waiter, int count) {
    PerProbe perProbe;
    const core::IpAddress loopback = *core::parseIpAddress("127.0.0.1");
    const std::string data(32, 'a');
    for (int r = 0; r < count; ++r) {
        trace::ProbeEchoService echo({OSTRELLE_PROBE_PATH}, waiter);
        std::string why;
        if (!echo.open(why)) {
            std::fprintf(stderr, "probe_exchange: %s\n", why.c_str());
            std::exit(1);
        }
        echo.sendEcho(loopback, 64, data, std::chrono::milliseconds(2400));  // warm the path
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMicros();
        for (int i = 0; i < kProbesPerRound; ++i)
            echo.sendEcho(loopback, 64, data, std::chrono::milliseconds(2400));
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        perProbe.cpu.push_back((cpuMicros() - cpuStart) / kProbesPerRound);
        perProbe.wall.push_back(took.count() / kProbesPerRound);
    }
    return perProbe;
}

// ping's average round trip to loopback, in microseconds.
double pingMicros() {
    FILE* ping = ::popen("ping -c 200 -i 0 -q 127.0.0.1 2>/dev/null", "r");
    if (!ping) return -1;
    char line[256];
    double min = 0, avg = -1;
    while (std::fgets(line, sizeof line, ping))
        std::sscanf(line, "rtt min/avg/max/mdev = %lf/%lf", &min, &avg);
    ::pclose(ping);
    return avg * 1000;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ui::EventLoopWaiter eventLoop;
    core::PollWaiter poll;
    const PerProbe loop = rounds(eventLoop, count);
    const PerProbe plain = rounds(poll, count);
    const double rtt = pingMicros();
    std::printf("probe exchange on loopback, us per probe (medians of %d rounds of %d)\n", count,
                kProbesPerRound);
    std::printf("%-20s %8s %12s\n", "", "wall", "program cpu");
    std::printf("%-20s %8.1f %12.1f\n", "event-loop waiter", medianOf(loop.wall),
                medianOf(loop.cpu));
    std::printf("%-20s %8.1f %12.1f\n", "poll waiter", medianOf(plain.wall), medianOf(plain.cpu));
    std::printf("%-20s %8.1f\n", "ping round trip", rtt);
    std::printf("%-20s %8.1f\n", "not the network", medianOf(loop.wall) - rtt);
    return 0;
}

// Runs the route monitor's window headless: rounds to a host through the real helper, or hours
// of rounds simulated through a scripted sender on a clock of its own.
//   monitor_run [--probe PATH] [--capture IFACE] [--interval S] [--rounds N] HOST
//   monitor_run --simulate HOURS [--interval S] [--routers N]
//   (offscreen, unless QT_QPA_PLATFORM says)
// The first presses Start, lets N rounds (10 unless given) go out S seconds apart (1 unless
// given) and presses Stop once the last has been answered; it prints the monitor's table, then
// on standard error "cpu_window_ms: ..." (this process from Start to Stop, the window shown and
// painted as it goes), "cpu_helper_ms: ..." (the helper it started), "wall_ms: ...",
// "cpu_pct: ..." (both over the wall time, in percent of one core) and "target_avg_ms: ...".
// With --capture (as root, inside the namespace the helper probes from) the rounds are read off
// IFACE's wire, else taken from when the monitor began them: the time from each probe to the
// next of the same TTL, "interval_mean_ms", "_min_ms", "_max_ms" and "interval_within_5pct"
// (the share of them within 5 % of S).
// The second runs HOURS of rounds S seconds apart (1 unless given) to a path of N routers (30
// unless given) and a target, painting the window every simulated minute, and prints
// "rss_start_kb: ..." (once started), "rss_end_kb: ...", "rss_added_kb: ..." and
// "chart_points: ...".
#include <sys/resource.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/printed_messages.h"
#include "bench/wire_capture.h"
#include "core/host_resolver.h"
#include "core/reverse_resolver.h"
#include "core/threaded_name_lookups.h"
#include "tests/support/fake_name_lookups.h"
#include "tests/support/scripted_echo_sender.h"
#include "trace/frm_route_monitor.h"
#include "trace/hop_chart.h"
#include "trace/probe_echo_sender.h"
#include "trace/report_text.h"
#include "ui/event_loop_waiter.h"
#include "ui/message_box.h"
#include "ui/ui_thread.h"

namespace {

// Lets the event loop run for a while, as the program's own does: QTest::qWait would poll it
// every 10 ms, which costs time of its own and delays the helper's answers.
void runFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

int runRounds(const std::string& probe, const char* interface, double interval, int rounds,
              const std::string& host) {
    bench::WireCapture capture;
    std::string why;
    if (interface && !capture.open(interface, why)) {
        std::fprintf(stderr, "monitor_run: %s\n", why.c_str());
        return 2;
    }
    core::SystemHostResolver resolver;
    ui::EventLoopWaiter waiter;
    trace::ProbeEchoSender sender({probe}, waiter);
    core::ThreadedNameLookups names(std::make_shared<core::SystemReverseResolver>(),
                                    ui::postToUiThread);
    frmRouteMonitor window({resolver, sender, names}, QString::fromStdString(host));
    (void)QTest::qWaitForWindowExposed(&window);
    window.txtInterval->setValue(interval);

    const double cpuBefore = cpuMs(RUSAGE_SELF);
    const double wallBefore = bench::wallClockMs();
    QTest::mouseClick(window.cmdStart, Qt::LeftButton);
    const trace::TraceReport& report = window.monitor().report();
    // Until the last round has gone out, and then half an interval for its answers.
    std::vector<bench::WirePacket> packets;
    while (window.monitor().running() && report.rounds < rounds) {
        runFor(std::chrono::milliseconds(250));
        if (interface) std::ranges::copy(capture.take(), std::back_inserter(packets));
    }
    runFor(std::chrono::milliseconds(std::lround(interval * 500)));
    const std::string table = trace::reportText(window.monitor().snapshot());
    const double wall = bench::wallClockMs() - wallBefore;
    const double cpuWindow = cpuMs(RUSAGE_SELF) - cpuBefore;
    QTest::mouseClick(window.cmdStop, Qt::LeftButton);
    // The helper has been ended and reaped: its time is its parent's children's.
    const double cpuHelper = cpuMs(RUSAGE_CHILDREN);

    std::fputs(table.c_str(), stdout);
    std::fprintf(stderr,
                 "rounds: %d\nwall_ms: %.1f\ncpu_window_ms: %.1f\ncpu_helper_ms: %.1f\n"
                 "cpu_pct: %.3f\n",
                 report.rounds, wall, cpuWindow, cpuHelper, 100 * (cpuWindow + cpuHelper) / wall);
    if (!report.hops.empty() && !report.hops.back().hosts.empty())
        std::fprintf(stderr, "target_avg_ms: %.4f\n",
                     report.hops.back().hosts.front().roundTrips.meanUs() / 1000);
    // Off the wire, else when the monitor began each round.
    if (interface) {
        std::ranges::copy(capture.take(), std::back_inserter(packets));
    } else {
        for (const auto& s : window.monitor().samples().samples(1, {}))
            packets.push_back(
                {std::chrono::duration<double, std::milli>(s.at.time_since_epoch()).count(), true,
                 1});
    }
    bench::printIntervals(bench::probeIntervals(packets), interval * 1000);
    return 0;
}

int simulate(double hours, double interval, int routers) {
    const std::string target = "192.0.2.9";
    test::ScriptedEchoSender sender;
    sender.path = [&](int ttl, int attempt) {
        // Round trips that move, so that every figure and the chart have work to do.
        const std::int64_t us = 1000 * ttl + (attempt * 37) % 500;
        if (ttl > routers) return test::echoed(target, us);
        return test::answered("10.0." + std::to_string(ttl) + ".2", us);
    };
    struct Hosts final : core::HostResolver {
        core::ResolvedHost firstAddress(const std::string& host, core::FdWaiter&) override {
            return {core::parseIpAddress(host)};
        }
        void prepare() override {}
    } resolver;
    test::FakeNameLookups names;
    core::Clock::time_point now = core::Clock::now();
    frmRouteMonitor window({resolver, sender, names, [&now] { return now; }},
                           QString::fromStdString(target));
    (void)QTest::qWaitForWindowExposed(&window);
    window.txtInterval->setValue(interval);
    QTest::mouseClick(window.cmdStart, Qt::LeftButton);
    window.collectOutcomes();
    QTest::qWait(50);
    const long start = residentKb();
    const auto step = std::chrono::milliseconds(std::lround(interval * 1000));
    const long rounds = std::lround(hours * 3600 / interval);
    const long perMinute = std::max(1L, std::lround(60 / interval));
    for (long r = 1; r <= rounds; ++r) {
        now += step;
        window.advanceRounds();
        window.collectOutcomes();
        if (r % perMinute == 0) {
            // The double's record of what was sent is no part of the window.
            sender.sent.clear();
            QTest::qWait(20);
        }
    }
    const long end = residentKb();
    std::fprintf(stderr,
                 "rounds: %d\nrss_start_kb: %ld\nrss_end_kb: %ld\nrss_added_kb: %ld\n"
                 "chart_points: %d\n",
                 window.monitor().report().rounds, start, end, end - start,
                 window.chtHop->answeredPoints() + window.chtHop->lostPoints());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string probe = OSTRELLE_PROBE_PATH;
    const char* interface = nullptr;
    double interval = 1.0;
    int rounds = 10;
    double hours = 0;
    int routers = 30;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        const std::string option = argv[arg];
        const char* value = argv[arg + 1];
        if (option == "--probe")
            probe = value;
        else if (option == "--capture")
            interface = value;
        else if (option == "--interval")
            interval = std::atof(value);
        else if (option == "--rounds")
            rounds = std::atoi(value);
        else if (option == "--simulate")
            hours = std::atof(value);
        else if (option == "--routers")
            routers = std::atoi(value);
        else
            break;
    }
    const bool simulating = hours > 0;
    if (interval < 0.1 || rounds < 1 || routers < 1 || arg + (simulating ? 0 : 1) != argc) {
        std::fprintf(stderr,
                     "usage: monitor_run [--probe PATH] [--capture IFACE] [--interval S] "
                     "[--rounds N] HOST\n"
                     "       monitor_run --simulate HOURS [--interval S] [--routers N]\n");
        return 2;
    }
    QApplication app(argc, argv);
    bench::PrintedMessages messages;
    ui::setMessageSink(&messages);
    const int status = simulating ? simulate(hours, interval, routers)
                                  : runRounds(probe, interface, interval, rounds, argv[arg]);
    ui::setMessageSink(nullptr);
    return status;
}

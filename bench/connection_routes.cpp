// Measures a press of Get Connection Status in a network namespace whose routing tables grow to
// ROUTES IPv4 and ROUTES IPv6 routes, beside one read of the kernel's IPv4 route table file.
//   sudo connection_routes [ROUTES]      (default 500000)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "connection/connection_status.h"
#include "connection/kernel_connected_state.h"
#include "tests/net/netns.h"
#include "tests/net/netns_chain.h"
#include "tests/net/process.h"
#include "tests/support/qt_test_app.h"

namespace {

// The median time of a press, in milliseconds, over 21 presses.
double pressMs(connectionStatus& window) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.Command1_Click();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

// One read of the whole file, in milliseconds, as a reader of the route tables would need.
double readMs(const char* path) {
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    char buffer[1 << 16];
    while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
    }
    if (fd >= 0) ::close(fd);
    return clock.nsecsElapsed() / 1e6;
}

// ROUTES routes of each family through the gateways, added by one batch of the ip command.
bool addRoutes(const testnet::Netns& ns, int routes) {
    for (const bool v6 : {false, true}) {
        char name[] = "/tmp/ostrelle-routes-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return false;
        ::close(fd);
        {
            std::ofstream batch(name);
            for (int i = 0; i < routes; ++i) {
                char line[96];
                if (v6)
                    std::snprintf(line, sizeof line, "route add fd10:%x:%x::/48 via fd00:1::2\n",
                                  i >> 16, i & 0xffff);
                else
                    std::snprintf(line, sizeof line, "route add %d.%d.%d.0/24 via 10.0.0.2\n",
                                  30 + (i >> 16), (i >> 8) & 255, i & 255);
                batch << line;
            }
        }
        const int status =
            testnet::runCommand({"ip", v6 ? "-6" : "-4", "-n", ns.name(), "-batch", name});
        ::unlink(name);
        if (status != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int routes = argc > 1 ? std::atoi(argv[1]) : 500000;
    if (const std::string why = testnet::NetnsChain::unavailableReason(); !why.empty()) {
        std::printf("connection_routes: skipped, %s\n", why.c_str());
        return 0;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testnet::Netns ns, peer;
    ns.ip({"link", "add", "east", "type", "veth", "peer", "name", "west", "netns", peer.name()});
    ns.ip({"addr", "add", "10.0.0.1/24", "dev", "east"});
    ns.ip({"addr", "add", "fd00:1::1/64", "dev", "east", "nodad"});
    ns.ip({"link", "set", "east", "up"});
    peer.ip({"link", "set", "west", "up"});
    ns.ip({"route", "add", "default", "via", "10.0.0.2"});
    ns.ip({"-6", "route", "add", "default", "via", "fd00:1::2"});

    // This process joins the namespace, so that /proc/net and rtnetlink are the namespace's.
    const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int inside = ::open(("/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
    if (home < 0 || inside < 0 || ::setns(inside, CLONE_NEWNET) != 0) {
        std::printf("connection_routes: cannot enter the namespace\n");
        return 1;
    }
    test::qtApp();
    connection::KernelConnectedState source;
    auto* window = new connectionStatus(source);

    const double few = pressMs(*window);
    const double fewRead = readMs("/proc/net/route");
    std::printf("adding %d IPv4 and %d IPv6 routes...\n", routes, routes);
    if (!addRoutes(ns, routes)) {
        std::printf("connection_routes: the ip command could not add the routes\n");
        return 1;
    }
    const double many = pressMs(*window);
    const double manyRead = readMs("/proc/net/route");
    const bool online = window->Text4->text() == QStringLiteral("True");

    std::printf("%-30s %12s %27s\n", "routes added to each family", "press (ms)",
                "/proc/net/route read (ms)");
    std::printf("%-30d %12.3f %27.1f\n", 0, few, fewRead);
    std::printf("%-30d %12.3f %27.1f\n", routes, many, manyRead);
    std::printf("press with %d routes / press without: %.2f\n", routes, many / few);
    std::printf("press with %d routes / the 100 ms target: %.4f\n", routes, many / 100.0);
    std::printf("one read of the IPv4 table / press, with %d routes: %.0f\n", routes,
                manyRead / many);
    std::printf("Online field with %d routes: %s\n", routes, online ? "True" : "False");

    delete window;
    ::setns(home, CLONE_NEWNET);
    ::close(inside);
    ::close(home);
    return online ? 0 : 1;
}

// The lookup over the real sockets against a server of either family that floods it with what
// is not the answer: it still ends at its bound, with the usual receive problem.
#include <gtest/gtest.h>

#include <ctime>

#include "dns/mx_errors.h"
#include "tests/dns/dns_server.h"
#include "tests/dns/flooder.h"
#include "tests/dns/system_lookup.h"
#include "tests/support/qt_test_app.h"
#include "ui/event_loop_waiter.h"

namespace {

using namespace std::chrono_literals;
using test::Flooder;

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class MxFloodIntegration : public testing::TestWithParam<std::tuple<Flooder::Over, const char*>> {};

TEST_P(MxFloodIntegration, EndsAtTheBoundWithTheReceiveProblem) {
    const auto [over, loopback] = GetParam();
    if (std::string(loopback) == "::1" && !test::ipv6LoopbackMissing().empty())
        GTEST_SKIP() << test::ipv6LoopbackMissing();
    test::qtApp();
    const dns::MxQueryOptions options;  // the program's own bound
    // The flood outlasts the bound, so a lookup that waits for it to stop fails the test.
    Flooder flooder(over, options.wait + 3s, loopback);
    ASSERT_NE(flooder.port(), 0);
    test::ResolvConfFile conf("nameserver " + std::string(loopback) + "\n");
    ASSERT_FALSE(conf.path().empty());
    dns::MxQueryOptions flooded = options;
    flooded.port = static_cast<std::uint16_t>(flooder.port());
    test::SystemLookup lookup(conf.path(), flooded);
    ui::EventLoopWaiter waiter;

    const double cpuBefore = threadCpuSeconds();
    const auto start = core::Clock::now();
    std::string error;
    try {
        lookup.context().QueryMx("flood.test", waiter);
    } catch (const dns::MxQueryError& e) {
        error = e.description();
    }
    const std::chrono::duration<double> wall = core::Clock::now() - start;
    const double cpu = threadCpuSeconds() - cpuBefore;
    RecordProperty("wall_s", std::to_string(wall.count()));
    RecordProperty("cpu_s", std::to_string(cpu));
    std::printf("lookup under the flood: wall %.2f s, cpu %.2f s, flood %llu sent\n", wall.count(),
                cpu, static_cast<unsigned long long>(flooder.sent()));

    EXPECT_EQ(error, "Problem receiving MX query");
    EXPECT_GT(flooder.sent(), 0u) << "the flood never started";
    EXPECT_GE(wall, options.wait);
    EXPECT_LT(wall, options.wait + 1s);
}

INSTANTIATE_TEST_SUITE_P(Over, MxFloodIntegration,
                         testing::Combine(testing::Values(Flooder::Over::Udp, Flooder::Over::Tcp),
                                          testing::Values("127.0.0.1", "::1")),
                         [](const auto& info) {
                             const bool udp = std::get<0>(info.param) == Flooder::Over::Udp;
                             const bool v6 = std::string(std::get<1>(info.param)) == "::1";
                             return std::string(udp ? "Udp" : "Tcp") + (v6 ? "Ipv6" : "Ipv4");
                         });

}  // namespace

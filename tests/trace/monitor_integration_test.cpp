// The route monitor's rounds through the real helper in chains of network namespaces of both
// families: loss where it happens, muted where a router only limits its own answers, the
// target's round trip beside ping's, and a path that changes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/poll_waiter.h"
#include "tests/net/netns_chain.h"
#include "trace/honest_loss.h"
#include "trace/monitor_runner.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe_echo_sender.h"
#include "trace/route_monitor.h"

namespace {

using namespace std::chrono_literals;
using testnet::ChainOptions;
using testnet::NetnsChain;
using trace::LossReading;

constexpr int kRounds = 40;
const trace::MonitorSettings kFast{.interval = 100ms, .timeout = 1000ms, .rounds = kRounds};

double lossOf(const trace::ReportHop& hop) { return trace::lossPercent(hop.sent, hop.received()); }

// Parameter: IPv6.
class MonitorInChain : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    }

    std::unique_ptr<NetnsChain> makeChain(ChainOptions options) {
        options.ipv6 = GetParam();
        return std::make_unique<NetnsChain>(options);
    }

    void start(const NetnsChain& chain, const trace::MonitorSettings& settings = kFast) {
        auto argv = chain.clientExecPrefix();
        argv.insert(argv.end(), {OSTRELLE_PROBE_PATH, "--socket=raw"});
        sender_ = std::make_unique<trace::ProbeEchoSender>(argv, waiter_);
        monitor_ = std::make_unique<trace::RouteMonitor>(*sender_);
        std::string why;
        ASSERT_TRUE(
            monitor_->start({chain.targetAddress(), core::parseIpAddress(chain.targetAddress())},
                            settings, core::Clock::now(), why))
            << why;
    }

    const trace::TraceReport& run() {
        trace::runRounds(*monitor_, *sender_, waiter_);
        return monitor_->report();
    }

    core::PollWaiter waiter_;
    bool detoured_ = false;
    std::unique_ptr<trace::ProbeEchoSender> sender_;
    std::unique_ptr<trace::RouteMonitor> monitor_;
};

// Rounds of UDP and of TCP SYN probes, all of a round in flight together, each answer matched
// to its own probe: every hop answers every round, and the path ends at a target that drops
// echo requests.
TEST_P(MonitorInChain, UdpAndTcpRoundsReachATargetThatDropsEcho) {
    const auto chain = makeChain({.routers = 4, .dropEcho = true});
    for (const trace::Probing probing :
         {trace::Probing{probe::ProbeMethod::Udp, 33434}, {probe::ProbeMethod::Tcp, 443}}) {
        SCOPED_TRACE(probe::methodWord(probing.method));
        trace::MonitorSettings settings = kFast;
        settings.rounds = 10;
        settings.probing = probing;
        start(*chain, settings);
        const trace::TraceReport& report = run();
        EXPECT_EQ(report.end.kind, trace::EndKind::Reached);
        ASSERT_EQ(report.hops.size(), static_cast<std::size_t>(chain->hops()));
        for (const trace::ReportHop& hop : report.hops) {
            EXPECT_EQ(hop.received(), hop.sent) << "ttl " << hop.ttl;
            ASSERT_EQ(hop.hosts.size(), 1u) << "ttl " << hop.ttl;
            const std::string expected = hop.ttl < chain->hops()
                                             ? chain->routerAddresses()[hop.ttl - 1]
                                             : chain->targetAddress();
            EXPECT_EQ(core::ipText(hop.hosts[0].address), expected) << "ttl " << hop.ttl;
        }
    }
}

TEST_P(MonitorInChain, ARouterDroppingHalfItsAnswersShowsItMutedAndNoOtherHopLoses) {
    const auto chain = makeChain({.routers = 4, .lossyRouter = 2});
    start(*chain);
    const trace::TraceReport& report = run();
    EXPECT_EQ(report.end.kind, trace::EndKind::Reached) << report.end.reason;
    ASSERT_EQ(report.hops.size(), 5u);
    const auto readings = trace::lossReadings(report);
    for (std::size_t i = 0; i < report.hops.size(); ++i) {
        const trace::ReportHop& hop = report.hops[i];
        EXPECT_EQ(hop.sent, static_cast<std::uint32_t>(kRounds)) << "ttl " << hop.ttl;
        if (hop.ttl == 2) {
            EXPECT_GT(lossOf(hop), 20) << "ttl 2";
            EXPECT_LT(lossOf(hop), 80) << "ttl 2";
            EXPECT_EQ(readings[i], LossReading::OwnAnswers);
        } else {
            EXPECT_EQ(lossOf(hop), 0) << "ttl " << hop.ttl;
            EXPECT_EQ(readings[i], LossReading::None) << "ttl " << hop.ttl;
        }
    }
}

TEST_P(MonitorInChain, ATargetDroppingHalfTheRequestsShowsLossThereAndAtNoRouter) {
    const auto chain = makeChain({.routers = 3, .lossyTarget = true});
    start(*chain);
    const trace::TraceReport& report = run();
    ASSERT_EQ(report.hops.size(), 4u);
    const auto readings = trace::lossReadings(report);
    for (int ttl = 1; ttl <= 3; ++ttl) {
        EXPECT_EQ(lossOf(report.hops[ttl - 1]), 0) << "ttl " << ttl;
        EXPECT_EQ(readings[ttl - 1], LossReading::None) << "ttl " << ttl;
    }
    EXPECT_GT(lossOf(report.hops[3]), 20);
    EXPECT_LT(lossOf(report.hops[3]), 80);
    EXPECT_EQ(readings[3], LossReading::Loss);
    EXPECT_EQ(report.hops[3].hosts.at(0).address, core::parseIpAddress(chain->targetAddress()));
}

// ping's average round trip to the target over count packets at the monitor's pace.
double pingAverageMs(const NetnsChain& chain, int count) {
    std::string output;
    chain.runIn(
        chain.clientNamespace(),
        {"ping", "-n", "-q", "-c", std::to_string(count), "-i", "0.1", chain.targetAddress()},
        &output);
    // The second figure of "rtt min/avg/max/mdev = 0.045/0.067/0.089/0.012 ms"; GCC 12 warns
    // inside <regex> under the sanitizers, so the line is cut by hand.
    const std::size_t average = output.find('/', output.find(" = "));
    if (average == std::string::npos) return -1;
    return std::strtod(output.c_str() + average + 1, nullptr);
}

// Round trips through namespaces take some 0.05 to 0.1 ms, and how fast they are drifts by
// as much again from one second to the next on a busy machine: ping and the monitor take turns,
// a few rounds each, so that both see the same drift, and a quarter of so short a time is
// allowed to be 0.03 ms. Measured when the helper woke instead of by the kernel's stamps, ours
// came out some 0.07 ms (80 %) late.
TEST_P(MonitorInChain, TheTargetsAverageIsWithinAQuarterOfPings) {
    const auto chain = makeChain({.routers = 4});
    // The first packet through a new chain learns every neighbour on its way.
    pingAverageMs(*chain, 2);
    constexpr int kTurns = 4;
    constexpr int kEach = 10;
    double ping = 0;
    double ours = 0;
    // ping's own size of data.
    trace::MonitorSettings settings = kFast;
    settings.packetSize = 56;
    settings.rounds = kEach;
    for (int turn = 0; turn < kTurns; ++turn) {
        const double theirs = pingAverageMs(*chain, kEach);
        ASSERT_GT(theirs, 0) << "ping gave no figures";
        ping += theirs / kTurns;
        start(*chain, settings);
        const trace::TraceReport& report = run();
        ASSERT_EQ(report.hops.size(), 5u);
        ours += report.hops[4].hosts.at(0).roundTrips.meanUs() / 1000.0 / kTurns;
    }
    EXPECT_NEAR(ours, ping, std::max(ping / 4, 0.03))
        << "ours " << ours << " ms, ping's " << ping << " ms";
}

TEST_P(MonitorInChain, APathThatChangesShowsBothHostsWithTheirShares) {
    const auto chain = makeChain({.routers = 4, .alternateAt = 2});
    start(*chain, {.interval = 100ms, .timeout = 1000ms});
    // Half the rounds the one way, half the other.
    while (monitor_->running() && monitor_->report().rounds < kRounds) {
        if (monitor_->report().rounds == kRounds / 2 && !detoured_) {
            chain->detour();
            detoured_ = true;
        }
        monitor_->collect(core::Clock::now());
        const auto next = monitor_->advance(core::Clock::now());
        waiter_.waitReadable(sender_->outcomeFd(), next);
    }
    monitor_->stop();
    const trace::ReportHop& hop = monitor_->report().hops.at(1);
    ASSERT_EQ(hop.hosts.size(), 2u);
    EXPECT_EQ(core::ipText(hop.hosts[0].address), chain->routerAddresses()[1]);
    EXPECT_EQ(core::ipText(hop.hosts[1].address), chain->alternateAddress());
    const double first = hop.sharePercent(hop.hosts[0]);
    EXPECT_GT(first, 30);
    EXPECT_LT(first, 70);
    EXPECT_DOUBLE_EQ(first + hop.sharePercent(hop.hosts[1]), 100);
    EXPECT_EQ(lossOf(hop), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorInChain, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

}  // namespace

// The route monitor's rounds through the real helper in chains of network namespaces of both
// families: loss where it happens, muted where a router only limits its own answers, the
// target's round trip beside ping's, and a path that changes under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// ping's round trips to the target, one per answer, over count packets at the monitor's pace.
std::vector<double> pingRoundTripsMs(const NetnsChain& chain, int count) {
    std::string output;
    chain.runIn(chain.clientNamespace(),
                {"ping", "-n", "-c", std::to_string(count), "-i", "0.1", chain.targetAddress()},
                &output);
    // Each answer's line ends in "time=20.1 ms"; GCC 12 warns inside <regex> under the
    // sanitizers, so the lines are cut by hand.
    std::vector<double> trips;
    for (std::size_t at = output.find("time="); at != std::string::npos;
         at = output.find("time=", at + 1)) {
        trips.push_back(std::strtod(output.c_str() + at + 5, nullptr));
    }
    return trips;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The helper this test process started: its child named ostrelle-probe; 0 when there is none.
pid_t helperPid() {
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, ppid;
        if (stat >> pid >> name >> state >> ppid && name == "(ostrelle-probe)" && ppid == parent)
            return static_cast<pid_t>(std::stoi(pid));
    }
    return 0;
}

// Keeps a process stopped all but a few milliseconds of every fifty, until destroyed.
class Freezer {
  public:
    explicit Freezer(pid_t pid)
        : thread_([this, pid](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  kill(pid, SIGSTOP);
                  std::this_thread::sleep_for(45ms);
                  kill(pid, SIGCONT);
                  std::this_thread::sleep_for(5ms);
              }
          }) {}

  private:
    std::jthread thread_;
};

// The target answers 20 ms late and the helper is kept from running for 45 ms of every 50, so
// nearly every answer comes while it is stopped and is read up to 45 ms later. Timed by the
// kernel's stamp of its arrival, it is still ping's 20 ms; timed when the helper woke, it came
// out some 0.07 ms (80 %) late in an unhindered chain and 30 ms late here. (Round trips of
// 0.02 to 0.1 ms through namespaces drift by as much again from one second to the next, and
// from one processor to the next, so a comparison of such short times with ping's was too
// loose to hold that fault and still failed now and then.)
TEST_P(MonitorInChain, TheTargetsRoundTripIsPingsWhenTheHelperReadsItLate) {
    const auto chain = makeChain({.routers = 4, .targetDelay = 20ms});
    // The first packet through a new chain learns every neighbour on its way.
    pingRoundTripsMs(*chain, 2);
    const auto ping = pingRoundTripsMs(*chain, 10);
    ASSERT_FALSE(ping.empty()) << "ping gave no figures";
    // ping's own size of data.
    trace::MonitorSettings settings = kFast;
    settings.packetSize = 56;
    settings.rounds = 10;
    start(*chain, settings);
    const pid_t helper = helperPid();
    ASSERT_GT(helper, 0) << "no helper found among this process's children";
    std::vector<double> ours;
    {
        const Freezer freezer(helper);
        std::uint32_t seen = 0;
        while (monitor_->running()) {
            monitor_->collect(core::Clock::now());
            const auto& hops = monitor_->report().hops;
            if (hops.size() == 5 && !hops[4].hosts.empty() &&
                hops[4].hosts[0].roundTrips.count() > seen) {
                const trace::RoundTrips& trips = hops[4].hosts[0].roundTrips;
                seen = trips.count();
                ours.push_back(static_cast<double>(trips.last().count()) / 1000.0);
            }
            const auto next = monitor_->advance(core::Clock::now());
            if (monitor_->running()) waiter_.waitReadable(sender_->outcomeFd(), next);
        }
    }
    kill(helper, SIGCONT);
    ASSERT_EQ(ours.size(), 10u);
    EXPECT_NEAR(median(ours), median(ping), 2)
        << "ours " << median(ours) << " ms, ping's " << median(ping) << " ms";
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

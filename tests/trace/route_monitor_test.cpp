// The route monitor's rounds against a scripted sender: the figures of sample sequences worked
// out by hand, how far each round probes, the honest-loss rule, and how the monitor ends.
#include "trace/route_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/support/scripted_echo_sender.h"
#include "trace/honest_loss.h"
#include "trace/probe/probe_protocol.h"

namespace {

using namespace std::chrono_literals;
using test::answered;
using test::echoed;
using test::lost;
using trace::EchoResult;
using trace::EndKind;
using trace::LossReading;
using trace::RouteMonitor;
using trace::TraceReport;
using Clock = core::Clock;

const std::string kTarget = "192.0.2.9";

core::IpAddress ip(const std::string& text) { return *core::parseIpAddress(text); }

// A monitor on a scripted path, its clock moved by hand.
struct Monitor {
    test::ScriptedEchoSender sender;
    RouteMonitor monitor{sender};
    Clock::time_point now = Clock::time_point() + 1h;

    bool start(trace::MonitorSettings settings = {}) {
        std::string why;
        return monitor.start({"example.test", ip(kTarget)}, settings, now, why);
    }
    // Rounds with every outcome taken in before the next is sent.
    void rounds(int count, std::chrono::milliseconds interval = 1000ms) {
        for (int i = 0; i < count; ++i) {
            monitor.advance(now);
            monitor.collect(now);
            now += interval;
        }
    }
    const trace::ReportHop& hop(int ttl) { return monitor.report().hops.at(ttl - 1); }
};

// A path of two routers and the target at TTL 3, each always answering in 1 ms.
EchoResult cleanPath(int ttl, int) {
    if (ttl == 1) return answered("10.0.0.1", 1000);
    if (ttl == 2) return answered("10.0.1.2", 1000);
    return echoed(kTarget, 1000);
}

struct Figures {
    std::uint32_t count;
    double lastMs, bestMs, worstMs, avgMs, stdevMs, jitterMs, sharePct;
};

// What TTL 1 answers, round by round ("A" or "B" and its round trip in ms, or "-" when the
// probe is lost), against the figures of its sent probes and each host, worked out by hand.
TEST(RouteMonitorFigures, SampleSequencesGiveTheHandComputedFigures) {
    const struct {
        const char* name;
        std::vector<std::pair<char, double>> answers;
        double lossPct;
        std::vector<Figures> hosts;
    } cases[] = {
        {"no answers", {{'-', 0}, {'-', 0}, {'-', 0}}, 100, {}},
        {"one", {{'A', 5}}, 0, {{1, 5, 5, 5, 5, 0, 0, 100}}},
        {"equal", {{'A', 3}, {'A', 3}, {'A', 3}}, 0, {{3, 3, 3, 3, 3, 0, 0, 100}}},
        // Mean 2.5; squares 2.25 + 0.25 + 0.25 + 2.25 over 4; each step 1.
        {"rising",
         {{'A', 1}, {'A', 2}, {'A', 3}, {'A', 4}},
         0,
         {{4, 4, 1, 4, 2.5, std::sqrt(1.25), 1, 100}}},
        // Mean 4; squares 4 + 0 + 4 over 3; steps 4 and 2, the lost probe between the first two.
        {"a lost probe in the middle",
         {{'A', 2}, {'-', 0}, {'A', 6}, {'A', 4}},
         25,
         {{3, 4, 2, 6, 4, std::sqrt(8.0 / 3), 3, 100}}},
        // A: 1, 1.5, 2 (mean 1.5, squares 0.25 + 0 + 0.25 over 3, steps 0.5 and 0.5); B: 3, 5.
        {"several hosts at one TTL",
         {{'A', 1}, {'B', 3}, {'A', 1.5}, {'A', 2}, {'B', 5}},
         0,
         {{3, 2, 1, 2, 1.5, std::sqrt(0.5 / 3), 0.5, 60}, {2, 5, 3, 5, 4, 1, 2, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        m.sender.path = [&c](int ttl, int attempt) -> EchoResult {
            if (ttl > 1) return echoed(kTarget, 2000);
            const auto& [host, ms] = c.answers.at(static_cast<std::size_t>(attempt));
            if (host == '-') return lost();
            return answered(host == 'A' ? "10.0.0.1" : "10.0.0.2", std::llround(ms * 1000));
        };
        ASSERT_TRUE(m.start());
        m.rounds(static_cast<int>(c.answers.size()));
        const trace::ReportHop& hop = m.hop(1);
        EXPECT_EQ(hop.sent, c.answers.size());
        EXPECT_DOUBLE_EQ(trace::lossPercent(hop.sent, hop.received()), c.lossPct);
        ASSERT_EQ(hop.hosts.size(), c.hosts.size());
        for (std::size_t h = 0; h < c.hosts.size(); ++h) {
            const Figures& want = c.hosts[h];
            const trace::RoundTrips& rtt = hop.hosts[h].roundTrips;
            EXPECT_EQ(rtt.count(), want.count) << h;
            EXPECT_EQ(rtt.last().count(), std::llround(want.lastMs * 1000)) << h;
            EXPECT_EQ(rtt.best().count(), std::llround(want.bestMs * 1000)) << h;
            EXPECT_EQ(rtt.worst().count(), std::llround(want.worstMs * 1000)) << h;
            EXPECT_NEAR(rtt.meanUs(), want.avgMs * 1000, 1e-6) << h;
            EXPECT_NEAR(rtt.stdevUs(), want.stdevMs * 1000, 1e-6) << h;
            EXPECT_NEAR(rtt.jitterUs(), want.jitterMs * 1000, 1e-6) << h;
            EXPECT_DOUBLE_EQ(hop.sharePercent(hop.hosts[h]), want.sharePct) << h;
        }
    }
}

// A report whose hops are given as "sent/received" each, the last being the target.
TraceReport hopsOf(const std::string& hops) {
    TraceReport report;
    std::istringstream words(hops);
    std::string word;
    for (int ttl = 1; words >> word; ++ttl) {
        const int sent = std::stoi(word);
        const int received = std::stoi(word.substr(word.find('/') + 1));
        for (int i = 0; i < sent; ++i) report.probeSent(ttl);
        if (sent == 0) report.hops.resize(static_cast<std::size_t>(ttl), {ttl, 0, {}});
        for (int i = 0; i < received; ++i)
            report.probeAnswered(ttl, ip("10.0.0." + std::to_string(ttl)), 1ms);
    }
    return report;
}

// "-" no loss, "L" loss, "o" a router limiting its own answers.
std::string readingsOf(const TraceReport& report) {
    std::string text;
    for (const LossReading r : trace::lossReadings(report))
        text += r == LossReading::None ? '-' : r == LossReading::Loss ? 'L' : 'o';
    return text;
}

TEST(HonestLoss, LossIsLossOnlyWhereNoHopBeyondAnswersEverything) {
    const struct {
        const char* hops;
        const char* readings;
    } cases[] = {
        {"10/10 10/5 10/10 10/10", "-o--"},  // at one hop only: it limits its answers
        {"10/10 10/5 10/5 10/5", "-LLL"},    // carried on to the target
        {"10/10 10/10 10/10 10/5", "---L"},  // at the target only
        {"10/10 10/0 10/10", "-o-"},         // a router that never answers
        {"10/10 10/5 10/4 10/10", "-oo-"},   // two limiting routers
        {"10/10 10/5 10/9 10/7", "-LLL"},    // every hop beyond loses some: the loss is real
        {"10/10 10/5 0/0", "-L-"},           // a hop with nothing counted yet proves nothing
        {"10/5", "L"},                       // the target's row is never muted
    };
    for (const auto& c : cases) EXPECT_EQ(readingsOf(hopsOf(c.hops)), c.readings) << c.hops;
}

// The TTLs each round probes ("1-30" for 30 down to 1), given what the path answers.
std::string probedRounds(const std::function<EchoResult(int, int)>& path, int rounds) {
    Monitor m;
    m.sender.path = path;
    EXPECT_TRUE(m.start());
    std::string text;
    for (int i = 0; i < rounds; ++i) {
        m.rounds(1);
        // The farthest first: the target's probe leaves a path that has been quiet for an
        // interval, as ping's does, not one that the round's other probes have just crossed.
        const std::vector<int> ttls = m.sender.takeSentTtls();
        bool falling = !ttls.empty() && ttls.back() == 1;
        for (std::size_t t = 1; t < ttls.size(); ++t)
            falling = falling && ttls[t] == ttls[t - 1] - 1;
        if (!text.empty()) text += ' ';
        text += falling ? "1-" + std::to_string(ttls.front()) : "?";
    }
    return text;
}

TEST(RouteMonitorRounds, EachRoundProbesUpToWhereThePathEnds) {
    const struct {
        const char* name;
        std::function<EchoResult(int, int)> path;
        const char* probed;
    } cases[] = {
        {"the target answers at 3", cleanPath, "1-30 1-3 1-3"},
        {"the target never answers",
         [](int ttl, int) { return ttl < 3 ? answered("10.0.0.1", 900) : lost(); }, "1-30 1-30"},
        {"a router says the target cannot be reached",
         [](int ttl, int) {
             return ttl == 1 ? answered("10.0.0.1", 900)
                             : answered("10.0.1.2", 900, trace::AnswerKind::Unreachable);
         },
         "1-30 1-2 1-2"},
        // In the second round a router answers where the target did: the path grew.
        {"the path grows",
         [](int ttl, int attempt) {
             if (ttl < 3 || (ttl == 3 && attempt == 1)) return answered("10.0.0.1", 900);
             return echoed(kTarget, 900);
         },
         "1-30 1-3 1-30 1-3"},
        {"the path shrinks",
         [](int ttl, int attempt) {
             if (ttl == 1 || (ttl == 2 && attempt == 0)) return answered("10.0.0.1", 900);
             return echoed(kTarget, 900);
         },
         "1-30 1-3 1-2"},
        // Lost probes of the target move nothing.
        {"the target loses some",
         [](int ttl, int attempt) {
             if (ttl < 3) return answered("10.0.0.1", 900);
             return attempt == 1 ? lost() : echoed(kTarget, 900);
         },
         "1-30 1-3 1-3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probedRounds(c.path, 4).substr(0, std::strlen(c.probed)), c.probed) << c.name;
}

TEST(RouteMonitorRounds, HopsBeyondTheTargetAreDroppedAndItsRowIsTheLast) {
    Monitor m;
    m.sender.path = cleanPath;
    ASSERT_TRUE(m.start());
    m.rounds(5);
    const TraceReport& r = m.monitor.report();
    EXPECT_EQ(r.source, trace::ReportSource::Monitor);
    EXPECT_EQ(r.rounds, 5);
    ASSERT_EQ(r.hops.size(), 3u);
    EXPECT_EQ(m.monitor.endTtl(), 3);
    for (int ttl = 1; ttl <= 3; ++ttl) {
        EXPECT_EQ(m.hop(ttl).sent, 5u) << ttl;
        EXPECT_EQ(m.hop(ttl).received(), 5u) << ttl;
    }
    EXPECT_EQ(m.hop(3).hosts.at(0).address, ip(kTarget));
}

// Outcomes come in any order and each counts for the probe that carried its tag.
TEST(RouteMonitorRounds, OutcomesAreMatchedByTagInWhateverOrderTheyCome) {
    Monitor m;
    m.sender.path = [](int ttl, int) {
        return ttl == 3 ? echoed(kTarget, 3000)
                        : answered("10.0.0." + std::to_string(ttl), ttl * 1000);
    };
    ASSERT_TRUE(m.start());
    for (int round = 0; round < 3; ++round) {
        m.monitor.advance(m.now);
        std::reverse(m.sender.queued.begin(), m.sender.queued.end());
        m.monitor.collect(m.now);
        m.now += 1s;
    }
    for (int ttl = 1; ttl <= 3; ++ttl) {
        ASSERT_EQ(m.hop(ttl).hosts.size(), 1u);
        EXPECT_EQ(m.hop(ttl).hosts[0].roundTrips.worst(), std::chrono::milliseconds(ttl));
        EXPECT_EQ(m.hop(ttl).hosts[0].roundTrips.best(), std::chrono::milliseconds(ttl));
    }
}

TEST(RouteMonitorRounds, RoundsKeepTheirIntervalAndALateOneStartsTheCountAnew) {
    Monitor m;
    m.sender.path = cleanPath;
    ASSERT_TRUE(m.start({.interval = 100ms}));
    const Clock::time_point t0 = m.now;
    EXPECT_EQ(m.monitor.advance(t0), t0 + 100ms);
    m.monitor.collect(t0);
    EXPECT_EQ(m.sender.takeSentTtls().size(), 30u);
    // Early: nothing is sent, and the round stays due when it was.
    EXPECT_EQ(m.monitor.advance(t0 + 60ms), t0 + 100ms);
    EXPECT_TRUE(m.sender.takeSentTtls().empty());
    // A little late: the next one keeps to the grid.
    EXPECT_EQ(m.monitor.advance(t0 + 130ms), t0 + 200ms);
    EXPECT_EQ(m.sender.takeSentTtls().size(), 3u);
    // Two and a half intervals late: one round, and the next a whole interval after it.
    EXPECT_EQ(m.monitor.advance(t0 + 450ms), t0 + 550ms);
    EXPECT_EQ(m.sender.takeSentTtls().size(), 3u);
    // An interval below the shortest is the shortest.
    Monitor fast;
    ASSERT_TRUE(fast.start({.interval = 10ms}));
    EXPECT_EQ(fast.monitor.advance(fast.now), fast.now + trace::kShortestInterval);
}

TEST(RouteMonitorRounds, StopsAfterItsRoundsOnceEveryOutcomeIsIn) {
    Monitor m;
    m.sender.path = cleanPath;
    m.sender.holds = true;
    ASSERT_TRUE(m.start({.interval = 100ms, .rounds = 2}));
    m.monitor.advance(m.now);
    m.sender.holds = false;
    m.now += 100ms;
    m.monitor.advance(m.now);
    // The first round's outcomes are still out.
    EXPECT_TRUE(m.monitor.running());
    for (const auto& probe : std::vector(m.sender.sent.begin(), m.sender.sent.begin() + 30))
        m.sender.queued.push_back({probe.id, cleanPath(probe.ttl, 0)});
    m.monitor.collect(m.now);
    EXPECT_EQ(m.monitor.advance(m.now), Clock::time_point::max());
    EXPECT_FALSE(m.monitor.running());
    EXPECT_EQ(m.monitor.report().end.kind, EndKind::Reached);
    EXPECT_EQ(m.monitor.report().rounds, 2);
    EXPECT_EQ(m.hop(3).sent, 2u);
    EXPECT_EQ(m.sender.closes, 1);
}

TEST(RouteMonitorRounds, HowItEnds) {
    // The sender cannot open: ICMP is not permitted.
    {
        Monitor m;
        m.sender.openOk = false;
        std::string why;
        EXPECT_FALSE(m.monitor.start({"example.test", ip(kTarget)}, {}, m.now, why));
        EXPECT_EQ(why, "Unable to Open an Icmp File Handle\r\n\r\nPing sockets are not permitted.");
        EXPECT_EQ(m.monitor.report().end.kind, EndKind::NotStarted);
        EXPECT_FALSE(m.monitor.running());
    }
    // A host that did not resolve.
    {
        Monitor m;
        std::string why;
        EXPECT_FALSE(m.monitor.start({"nowhere.invalid", std::nullopt}, {}, m.now, why));
        EXPECT_EQ(why, "Unable to resolve the host name");
        EXPECT_EQ(m.sender.opens, 0);
    }
    // No probe could ever be sent (a refused destination, no route): it ends at once.
    {
        Monitor m;
        m.sender.path = [](int, int) { return test::unsent("Network is unreachable"); };
        ASSERT_TRUE(m.start());
        m.rounds(1);
        EXPECT_FALSE(m.monitor.running());
        EXPECT_EQ(m.monitor.report().end.kind, EndKind::NotStarted);
        EXPECT_EQ(m.monitor.report().end.reason,
                  "Unable to send the echo request: Network is unreachable");
    }
    // A route lost later: nothing is counted meanwhile, the rounds go on and say why.
    {
        Monitor m;
        m.sender.path = [](int ttl, int attempt) {
            return attempt == 1 ? test::unsent("Network is unreachable") : cleanPath(ttl, attempt);
        };
        ASSERT_TRUE(m.start());
        m.rounds(2);
        EXPECT_TRUE(m.monitor.running());
        EXPECT_EQ(m.monitor.unsent(), "Network is unreachable");
        EXPECT_EQ(m.hop(3).sent, 1u);
        m.rounds(1);
        EXPECT_EQ(m.monitor.unsent(), "");
        EXPECT_EQ(m.hop(3).sent, 2u);
    }
    // A sender that hangs: past every probe's time-out and the margin, the monitor gives up.
    {
        Monitor m;
        m.sender.holds = true;
        ASSERT_TRUE(m.start());
        const Clock::time_point sent = m.now;
        m.monitor.advance(sent);
        const auto due = sent + 2400ms + RouteMonitor::kOutcomeMargin;
        EXPECT_LE(m.monitor.advance(sent + 1s), due);
        EXPECT_TRUE(m.monitor.running());
        m.monitor.advance(due);
        EXPECT_FALSE(m.monitor.running());
        EXPECT_EQ(m.monitor.report().end.kind, EndKind::Failed);
        EXPECT_EQ(m.monitor.report().end.reason,
                  "The ICMP helper stopped answering, so the monitor has stopped.");
    }
    // A sender that has failed, on sending or by telling so.
    {
        Monitor m;
        ASSERT_TRUE(m.start());
        m.sender.sendFails = true;
        m.monitor.advance(m.now);
        EXPECT_EQ(m.monitor.report().end.kind, EndKind::Failed);
    }
    {
        Monitor m;
        m.sender.path = cleanPath;
        ASSERT_TRUE(m.start());
        m.monitor.advance(m.now);
        m.sender.queued.insert(m.sender.queued.begin(), {0, {trace::EchoStatus::Lost, {}, {}}});
        m.monitor.collect(m.now);
        EXPECT_EQ(m.monitor.report().end.kind, EndKind::Failed);
        EXPECT_TRUE(m.monitor.report().hops.empty());
    }
}

// The sender is told the method and port, and the path ends where the destination answers, from
// whatever address, or where an ICMP error other than a time exceeded says it ends, as a trace
// does; ICMP's port unreachable is an unreachable.
TEST(RouteMonitorRounds, ThePathEndsWhereItsDestinationAnswersOrAnErrorEndsIt) {
    using K = trace::AnswerKind;
    using probe::ProbeMethod;
    const struct {
        const char* name;
        trace::Probing probing;
        K kind;  // what TTL 3 answers
        const char* from;
        EndKind end;
        std::uint32_t mtu = 0;
    } cases[] = {
        {"UDP port unreachable",
         {ProbeMethod::Udp, 33434},
         K::PortUnreachable,
         kTarget.c_str(),
         EndKind::Reached},
        {"TCP RST from a NAT's address",
         {ProbeMethod::Tcp, 443},
         K::Reset,
         "198.51.100.7",
         EndKind::Reached},
        {"TCP SYN-ACK", {ProbeMethod::Tcp, 80}, K::SynAck, kTarget.c_str(), EndKind::Reached},
        {"ICMP port unreachable", {}, K::PortUnreachable, kTarget.c_str(), EndKind::Unreachable},
        {"TCP host unreachable from a router",
         {ProbeMethod::Tcp, 80},
         K::Unreachable,
         "10.0.2.3",
         EndKind::Unreachable},
        {"ICMP packet too big", {}, K::PacketTooBig, "10.0.2.3", EndKind::PacketTooBig, 1400},
        {"UDP packet too big",
         {ProbeMethod::Udp, 33434},
         K::PacketTooBig,
         "10.0.2.3",
         EndKind::PacketTooBig,
         1280},
        {"ICMP parameter problem", {}, K::ParameterProblem, "10.0.2.3", EndKind::ParameterProblem},
        {"TCP parameter problem",
         {ProbeMethod::Tcp, 80},
         K::ParameterProblem,
         "10.0.2.3",
         EndKind::ParameterProblem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        m.sender.path = [&c](int ttl, int) {
            if (ttl < 3) return cleanPath(ttl, 0);
            EchoResult result = answered(c.from, 1000, c.kind);
            result.reply.mtu = c.mtu;
            return result;
        };
        ASSERT_TRUE(m.start({.rounds = 2, .probing = c.probing}));
        EXPECT_EQ(m.sender.probing, c.probing);
        m.rounds(3);
        // The second round probes no further than where the first ended.
        EXPECT_EQ(m.sender.sent.size(), 30u + 3u);
        EXPECT_EQ(m.monitor.endTtl(), 3);
        EXPECT_EQ(m.monitor.report().hops.size(), 3u);
        EXPECT_EQ(m.monitor.report().end.kind, c.end);
        EXPECT_EQ(m.monitor.report().end.mtu, c.mtu);
        EXPECT_EQ(m.monitor.report().probe.method, probe::methodWord(c.probing.method));
        EXPECT_EQ(m.monitor.report().probe.port,
                  c.probing.port ? std::optional<int>(c.probing.port) : std::nullopt);
    }
}

TEST(RouteMonitorRounds, StopForgetsWhatIsOutAndResetStartsTheFiguresAfresh) {
    Monitor m;
    m.sender.path = cleanPath;
    ASSERT_TRUE(m.start());
    m.rounds(3);
    m.sender.holds = true;
    m.monitor.advance(m.now);
    // Reset: the figures start afresh, and what the earlier round brings is not counted.
    m.monitor.reset();
    EXPECT_TRUE(m.monitor.report().hops.empty());
    EXPECT_EQ(m.monitor.report().rounds, 0);
    for (const auto& probe : m.sender.sent)
        m.sender.queued.push_back({probe.id, cleanPath(probe.ttl, 0)});
    m.monitor.collect(m.now);
    EXPECT_TRUE(m.monitor.report().hops.empty());
    // The rounds go on, as far as the path was known to reach.
    m.sender.holds = false;
    m.now += 1s;
    m.rounds(2);
    EXPECT_EQ(m.monitor.report().rounds, 2);
    EXPECT_EQ(m.hop(3).sent, 2u);
    // Stop: the probes out are not counted as sent.
    m.sender.holds = true;
    m.monitor.advance(m.now);
    m.monitor.stop();
    EXPECT_EQ(m.hop(3).sent, 2u);
    EXPECT_EQ(m.monitor.report().end.kind, EndKind::Stopped);
    EXPECT_EQ(m.monitor.advance(m.now + 5s), Clock::time_point::max());
}

TEST(RouteMonitorRounds, NamesStayWithTheirAddressAcrossAReset) {
    Monitor m;
    m.sender.path = cleanPath;
    ASSERT_TRUE(m.start());
    m.rounds(1);
    m.monitor.hostNamed(ip("10.0.1.2"), "r2.lab");
    EXPECT_EQ(m.hop(2).hosts[0].name, "r2.lab");
    m.monitor.reset();
    m.rounds(1);
    EXPECT_EQ(m.hop(2).hosts[0].name, "r2.lab");
    EXPECT_EQ(m.hop(1).hosts[0].name, "");
}

TEST(RoundSamples, KeepsTheLastRoundsOfEachTtl) {
    using Time = trace::RoundSamples::Time;
    trace::RoundSamples samples;
    samples.clear(3);
    const Time t0 = Time() + 1h;
    for (std::uint64_t round = 0; round < 5; ++round) {
        samples.beginRound(round, t0 + round * 1s);
        samples.record(
            round, 2,
            round == 3 ? trace::RoundSamples::kLost : static_cast<std::int32_t>(100 * round));
    }
    // A round that has left the ring records nothing.
    samples.record(1, 2, 7);
    const auto kept = samples.samples(2, Time());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].at, t0 + 2s);
    EXPECT_EQ(kept[0].roundTripUs, 200);
    EXPECT_EQ(kept[1].roundTripUs, trace::RoundSamples::kLost);
    EXPECT_EQ(kept[2].roundTripUs, 400);
    EXPECT_EQ(samples.samples(2, t0 + 3500ms).size(), 1u);
    // A TTL without outcomes, and one trimmed away, have none.
    EXPECT_TRUE(samples.samples(1, Time()).empty());
    samples.trimTo(1);
    EXPECT_TRUE(samples.samples(2, Time()).empty());
}

TEST(RouteMonitorRounds, TheChartKeepsTenMinutesOfRounds) {
    Monitor m;
    m.sender.path = cleanPath;
    ASSERT_TRUE(m.start({.interval = 100ms}));
    EXPECT_EQ(m.monitor.samples().capacity(), 6001u);
    m.rounds(20, 100ms);
    EXPECT_EQ(m.monitor.samples().samples(3, {}).size(), 20u);
    EXPECT_EQ(m.monitor.samples().samples(3, {}).back().roundTripUs, 1000);
}

}  // namespace

// ProbeEchoService against a stand-in helper speaking the probe protocol.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "core/ip_address.h"
#include "core/poll_waiter.h"
#include "tests/support/fake_waiter.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe_echo_service.h"

namespace {

using namespace std::chrono_literals;
using trace::AnswerKind;
using trace::EchoStatus;

const trace::ProbeTimings kQuick{200ms, 50ms, 100ms};
const core::IpAddress kTarget = *core::parseIpAddress("192.0.2.9");
const std::string kHopLine =
    probe::replyLine(probe::HopAnswer{*core::parseIpAddress("10.0.0.1"), AnswerKind::TimeExceeded,
                                      probe::kTimeExceeded, 0, 0},
                     std::chrono::microseconds(900));

class EchoClientTest : public ::testing::Test {
  protected:
    // Removing a file that was never written is no error, so tests that log nothing or count no
    // starts need no special case.
    void TearDown() override {
        std::filesystem::remove(logPath);
        std::filesystem::remove(logPath.string() + ".starts");
    }

    std::vector<std::string> helper(const std::string& first, std::vector<std::string> answers) {
        std::vector<std::string> argv{"/bin/sh", FAKE_PROBE, logPath.string(), first};
        argv.insert(argv.end(), answers.begin(), answers.end());
        return argv;
    }
    // The stand-in, started with firsts[0] as its first line the first time and firsts[1] every
    // later time, delay seconds after it was started; each start is counted.
    std::vector<std::string> countedHelper(std::pair<std::string, std::string> firsts,
                                           const char* delay = "0") {
        const char* script =
            "echo start >>\"$1.starts\"; first=$3; "
            "[ \"$(wc -l <\"$1.starts\")\" -ge 2 ] && first=$4; "
            "sleep \"$2\"; exec /bin/sh \"$5\" \"$1\" \"$first\"";
        return {"/bin/sh", "-c",         script,        "counted", logPath.string(),
                delay,     firsts.first, firsts.second, FAKE_PROBE};
    }
    int starts() const {
        std::ifstream in(logPath.string() + ".starts");
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // Whether a process of this test's stand-in still runs.
    bool standInRuns() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            // A process reaped between the open and the read fails it (ESRCH): read through
            // the stream, which turns that into a failed state where the buffer would throw.
            std::ostringstream text;
            text << std::ifstream(entry.path() / "cmdline").rdbuf();
            const std::string cmdline = text.str();
            if (cmdline.find(logPath.string()) != std::string::npos &&
                cmdline.find(FAKE_PROBE) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> requests() const {
        std::ifstream in(logPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    trace::EchoResult probe(trace::ProbeEchoService& service, int ttl = 1,
                            std::chrono::milliseconds timeout = 150ms) {
        return service.sendEcho(kTarget, static_cast<std::uint8_t>(ttl), std::string(64, 'a'),
                                timeout);
    }
    static long msSince(core::Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(core::Clock::now() - start)
            .count();
    }

    // The process id and test name keep tests that run in parallel out of each other's logs. They
    // also make the path unique enough for standInRuns() to recognise this test's helpers by it.
    std::filesystem::path logPath =
        std::filesystem::temp_directory_path() /
        ("ostrelle-fake-probe-" + std::to_string(::getpid()) + "-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    core::PollWaiter waiter;
};

TEST_F(EchoClientTest, OpenTakesTheHelpersFirstLine) {
    const std::string kAdvice = probe::permissionAdvice("/x/ostrelle-probe");
    const struct {
        std::string first;
        bool opens;
        const char* kind;
        std::string why;  // a part of it
    } cases[] = {
        {probe::readyLine("ping"), true, "ping", ""},
        {probe::readyLine("raw"), true, "raw", ""},
        {probe::errorLine(kAdvice), false, "", kAdvice},
        {"@exit", false, "", "ended without reporting ready"},
        {"@hang", false, "", "did not report ready"},
        {"ready tcp", false, "", "gave an unexpected answer"},
        {"hello", false, "", "gave an unexpected answer"},
    };
    for (const auto& c : cases) {
        trace::ProbeEchoService service(helper(c.first, {}), waiter, kQuick);
        std::string why = "stale";
        EXPECT_EQ(service.open(why), c.opens) << c.first;
        EXPECT_EQ(service.socketKind(), c.kind) << c.first;
        if (c.opens)
            EXPECT_EQ(why, "") << c.first;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.first << ": " << why;
    }
}

TEST_F(EchoClientTest, OpenOfAMissingHelperNamesIt) {
    trace::ProbeEchoService service({"/nonexistent/ostrelle-probe"}, waiter, kQuick);
    std::string why;
    EXPECT_FALSE(service.open(why));
    EXPECT_NE(why.find("/nonexistent/ostrelle-probe"), std::string::npos) << why;
    // A probe without a helper must come back as lost at once, without waiting for an answer
    // nobody can give.
    EXPECT_EQ(probe(service).status, EchoStatus::Lost);
}

TEST_F(EchoClientTest, EachAnswerLineGivesItsStatus) {
    using K = AnswerKind;
    using std::chrono::microseconds;
    // The answer's line, as the helper writes it after its one table of kinds.
    const auto line = [](const char* from, K kind, std::uint8_t type, std::uint8_t code,
                         long micros, std::uint32_t mtu = 0) {
        return probe::replyLine(
            probe::HopAnswer{*core::parseIpAddress(from), kind, type, code, mtu},
            microseconds(micros));
    };
    const struct {
        std::string line;
        EchoStatus status;
        const char* address;
        std::int32_t ms;
        AnswerKind kind;
        std::uint32_t mtu;
        const char* unsent;
    } cases[] = {
        {line("10.0.0.1", K::TimeExceeded, 11, 0, 1999), EchoStatus::Answered, "10.0.0.1", 1,
         K::TimeExceeded, 0, ""},
        {line("192.0.2.9", K::EchoReply, 0, 0, 27999), EchoStatus::Answered, "192.0.2.9", 27,
         K::EchoReply, 0, ""},
        {line("10.0.0.2", K::Unreachable, 3, 1, 300), EchoStatus::Answered, "10.0.0.2", 0,
         K::Unreachable, 0, ""},
        {line("10.0.0.3", K::ParameterProblem, 12, 0, 1500000), EchoStatus::Answered, "10.0.0.3",
         1500, K::ParameterProblem, 0, ""},
        {line("10.0.0.4", K::PacketTooBig, 3, 4, 2000, 1400), EchoStatus::Answered, "10.0.0.4", 2,
         K::PacketTooBig, 1400, ""},
        {probe::replyLine(std::nullopt, microseconds(0)), EchoStatus::Silent, "", 0, K::EchoReply,
         0, ""},
        {probe::unsentLine("Network is unreachable"), EchoStatus::Unsent, "", 0, K::EchoReply, 0,
         "Network is unreachable"},
        {probe::errorLine("bad request"), EchoStatus::Silent, "", 0, K::EchoReply, 0, ""},
        {"garbage", EchoStatus::Silent, "", 0, K::EchoReply, 0, ""},
        // Without its kind a type means nothing certain: 3 is unreachable in ICMP and time
        // exceeded in ICMPv6.
        {"reply 10.0.0.6 2000 3 1", EchoStatus::Silent, "", 0, K::EchoReply, 0, ""},
        {line("2001:db8:1::2", K::TimeExceeded, 3, 0, 4000), EchoStatus::Answered, "2001:db8:1::2",
         4, K::TimeExceeded, 0, ""},
        {line("2001:db8:3::2", K::PacketTooBig, 2, 0, 4000, 1280), EchoStatus::Answered,
         "2001:db8:3::2", 4, K::PacketTooBig, 1280, ""},
        {line("fe80::1%west", K::EchoReply, 129, 0, 4000), EchoStatus::Answered, "fe80::1%west", 4,
         K::EchoReply, 0, ""},
        // Still in step after all of the above.
        {line("10.0.0.5", K::EchoReply, 0, 0, 2000), EchoStatus::Answered, "10.0.0.5", 2,
         K::EchoReply, 0, ""},
    };
    std::vector<std::string> answers;
    for (const auto& c : cases) answers.push_back(c.line);
    trace::ProbeEchoService service(helper(probe::readyLine("ping"), answers), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;

    for (const auto& c : cases) {
        const trace::EchoResult r = probe(service);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.unsent, c.unsent) << c.line;
        if (c.status != EchoStatus::Answered) continue;
        EXPECT_EQ(core::ipText(r.reply.address), c.address) << c.line;
        EXPECT_EQ(r.reply.roundTripTime(), c.ms) << c.line;
        EXPECT_EQ(r.reply.kind, c.kind) << c.line;
        EXPECT_EQ(r.reply.mtu, c.mtu) << c.line;
    }
}

TEST_F(EchoClientTest, RequestsCarryTtlDestinationSizeAndTimeout) {
    trace::ProbeEchoService service(helper(probe::readyLine("raw"), {}), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    service.sendEcho(kTarget, 1, std::string(32, 'a'), 2400ms);
    service.sendEcho(*core::parseIpAddress("10.0.0.1"), 255, std::string(128, 'a'), 150ms);
    service.close();
    service.prepare();  // which reaps the closed helper
    const auto lines = requests();
    // The helper saw its input end and left by itself.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "eof");
    EXPECT_EQ(probe::parseRequest(lines[0]).request, (probe::ProbeRequest{1, kTarget, 32, 2400ms}));
    EXPECT_EQ(probe::parseRequest(lines[1]).request,
              (probe::ProbeRequest{255, *core::parseIpAddress("10.0.0.1"), 128, 150ms}));
}

// A helper sends the method it was started for alone: one started ahead for another method is
// replaced, and each request names the method and the port.
TEST_F(EchoClientTest, ProbingChoosesTheHelpersMethodAndTheRequestsOptions) {
    // Writes the arguments it was started with, then is the stand-in.
    const char* script = "printf '%s\\n' \"$*\" >>\"$0.args\"; exec /bin/sh \"$1\" \"$0\" \"$2\"";
    trace::ProbeEchoService service(
        {"/bin/sh", "-c", script, logPath.string(), FAKE_PROBE, probe::readyLine("udp")}, waiter,
        kQuick);
    const auto arguments = [this] {
        std::ifstream in(logPath.string() + ".args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    service.useProbing({probe::ProbeMethod::Udp, 53});
    service.prepare();
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    EXPECT_EQ(service.socketKind(), "udp");
    probe(service);
    service.close();
    EXPECT_EQ(probe::parseRequest(requests().at(0)).request,
              (probe::ProbeRequest{1, kTarget, 64, 150ms, probe::ProbeMethod::Udp, 53}));

    // The spare prepare() starts now is a UDP one; a trace of TCP SYNs does not take it.
    service.prepare();
    service.useProbing({probe::ProbeMethod::Tcp, 443});
    ASSERT_TRUE(service.open(why)) << why;
    service.useProbing({});
    service.prepare();
    ASSERT_TRUE(service.open(why)) << why;
    service.close();
    // Started: the first UDP spare, the second, a TCP one in place of that, and an ICMP spare;
    // each writes its arguments as it starts, a moment after, in whatever order they get to.
    std::vector<std::string> methods;
    for (int i = 0; i < 200 && methods.size() < 4; ++i) {
        std::this_thread::sleep_for(10ms);
        methods.clear();
        for (const std::string& line : arguments()) {
            const auto at = line.find(" --method=");
            methods.push_back(at == std::string::npos ? "icmp" : line.substr(at + 10));
        }
    }
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"icmp", "tcp", "udp", "udp"}));
    std::filesystem::remove(logPath.string() + ".args");
}

TEST_F(EchoClientTest, HelperThatDiesGivesNoRepliesUntilOpenedAgain) {
    trace::ProbeEchoService service(helper(probe::readyLine("ping"), {kHopLine, "@exit"}), waiter,
                                    kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    EXPECT_EQ(probe(service).status, EchoStatus::Answered);

    const auto start = core::Clock::now();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(probe(service, 1, 2400ms).status, EchoStatus::Lost);
    // Bounds far apart from the time-outs, so a loaded machine cannot blur them.
    EXPECT_LT(msSince(start), 1500) << "a dead helper is noticed at once, not by time-out";
    EXPECT_EQ(service.socketKind(), "");

    EXPECT_TRUE(service.open(why)) << why;
    EXPECT_EQ(probe(service).status, EchoStatus::Answered);
}

TEST_F(EchoClientTest, HungHelperTimesOutAndIsEnded) {
    trace::ProbeEchoService service(helper(probe::readyLine("ping"), {"@hang"}), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;

    const auto start = core::Clock::now();
    EXPECT_EQ(probe(service, 1, 100ms).status, EchoStatus::Lost);
    EXPECT_GE(msSince(start), 150);   // the probe's time-out and the margin
    EXPECT_LT(msSince(start), 5000);  // not the 30 s the helper would hang
    // Its late answer can never be taken for the next probe's: it is gone.
    EXPECT_EQ(service.socketKind(), "");
    EXPECT_EQ(probe(service).status, EchoStatus::Lost);
}

TEST_F(EchoClientTest, CancelDuringTheWaitAbandonsTheProbe) {
    test::FakeWaiter loop;
    loop.result.reset();  // a real wait, so the helper's silence shows
    trace::ProbeEchoService service(helper(probe::readyLine("ping"), {"@hang"}), loop, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    loop.duringWait = [&] { service.cancel(); };

    const auto start = core::Clock::now();
    EXPECT_EQ(probe(service, 1, 2400ms).status, EchoStatus::Cancelled);
    EXPECT_LT(msSince(start), 1500);  // not the 2400 ms time-out
    service.close();
}

TEST_F(EchoClientTest, CancelOutsideAWaitSpoilsNoLaterWait) {
    trace::ProbeEchoService service(helper(probe::readyLine("ping"), {kHopLine}), waiter, kQuick);
    service.cancel();  // Stop pressed between traces, or while the trace yields
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    service.cancel();
    EXPECT_EQ(probe(service).status, EchoStatus::Answered);
}

TEST_F(EchoClientTest, PreparedHelperIsTakenWhenTheTraceOpens) {
    // The helper needs 300 ms to start; prepared ahead, opening does not wait for it.
    trace::ProbeEchoService service(countedHelper({probe::readyLine("ping"), "@exit"}, "0.3"),
                                    waiter, kQuick);
    auto start = core::Clock::now();
    service.prepare();
    EXPECT_LT(msSince(start), 150) << "prepare waits for nothing";
    std::this_thread::sleep_for(500ms);
    start = core::Clock::now();
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    EXPECT_LT(msSince(start), 150);
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(probe(service).status, EchoStatus::Silent);
}

TEST_F(EchoClientTest, PreparedHelperThatFailedMeanwhileIsReplacedOnce) {
    const std::string kAdvice = probe::permissionAdvice("/x/ostrelle-probe");
    const std::string ready = probe::readyLine("ping"), refusal = probe::errorLine(kAdvice);
    const struct {
        const char* name;
        std::string prepared, fresh;  // first lines
        bool opens;
        std::string why;  // a part of it
        int starts;
    } cases[] = {
        {"still ready", ready, "@exit", true, "", 1},
        {"died", "@exit", ready, true, "", 2},
        {"refused, no longer so", refusal, ready, true, "", 2},
        {"died, fresh one dies", "@exit", "@exit", false, "ended without reporting ready", 2},
        {"refused, fresh one refuses", refusal, refusal, false, kAdvice, 2},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(logPath.string() + ".starts");
        trace::ProbeEchoService service(countedHelper({c.prepared, c.fresh}), waiter, kQuick);
        service.prepare();
        std::this_thread::sleep_for(200ms);  // long enough to fail
        std::string why;
        EXPECT_EQ(service.open(why), c.opens) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(starts(), c.starts) << c.name;
    }
}

TEST_F(EchoClientTest, NoHelperOutlivesTheService) {
    {
        trace::ProbeEchoService service(helper(probe::readyLine("ping"), {}), waiter, kQuick);
        std::string why;
        ASSERT_TRUE(service.open(why)) << why;
        service.close();    // the trace's helper, ended later
        service.prepare();  // ends it, and starts the next trace's
        ASSERT_TRUE(service.open(why)) << why;
        service.prepare();
        EXPECT_TRUE(standInRuns());
    }
    EXPECT_FALSE(standInRuns());
}

}  // namespace

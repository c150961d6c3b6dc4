// ProbeEchoService against a stand-in helper speaking the probe protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "core/host_resolver.h"
#include "core/poll_waiter.h"
#include "trace/probe_echo_service.h"

namespace {

using namespace std::chrono_literals;
using trace::AnswerKind;

// Stands in for the window's event-loop waiter: runs what the loop would (Stop's handler)
// during the first wait it is armed for; a cancel from there ends that wait.
class LoopWaiter final : public core::FdWaiter {
  public:
    std::function<void()> duringWait;
    core::WaitResult waitReadable(int fd, core::Clock::time_point deadline) override {
        cancelled_ = false;
        if (auto run = std::exchange(duringWait, nullptr)) run();
        if (cancelled_) return core::WaitResult::Cancelled;
        return inner_.waitReadable(fd, deadline);
    }
    void cancel() override { cancelled_ = true; }

  private:
    bool cancelled_ = false;
    core::PollWaiter inner_;
};

const trace::ProbeTimings kQuick{200ms, 50ms, 100ms};
const std::uint32_t kTarget = *core::parseDotted("192.0.2.9");

class EchoClientTest : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove(logPath); }

    std::vector<std::string> helper(const std::string& first, std::vector<std::string> answers) {
        std::vector<std::string> argv{"/bin/sh", FAKE_PROBE, logPath.string(), first};
        argv.insert(argv.end(), answers.begin(), answers.end());
        return argv;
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

    std::filesystem::path logPath =
        std::filesystem::temp_directory_path() /
        ("ostrelle-fake-probe-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    core::PollWaiter waiter;
};

TEST_F(EchoClientTest, OpenTakesTheHelpersFirstLine) {
    const struct {
        const char* first;
        bool opens;
        const char* kind;
        const char* why;  // a part of it
    } cases[] = {
        {"ready ping", true, "ping", ""},
        {"ready raw", true, "raw", ""},
        {"error Ping sockets are not permitted: run sudo setcap cap_net_raw+ep /x/ostrelle-probe",
         false, "",
         "Ping sockets are not permitted: run sudo setcap cap_net_raw+ep /x/ostrelle-probe"},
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
    EXPECT_FALSE(probe(service).replies);
}

TEST_F(EchoClientTest, RepliesAsTheHelperGivesThem) {
    const struct {
        const char* line;
        int replies;
        const char* address;
        std::int32_t ms;
        AnswerKind kind;
    } cases[] = {
        {"reply 10.0.0.1 1999 11 0", 1, "10.0.0.1", 1, AnswerKind::TimeExceeded},
        {"reply 192.0.2.9 27999 0 0", 1, "192.0.2.9", 27, AnswerKind::EchoReply},
        {"reply 10.0.0.2 300 3 1", 1, "10.0.0.2", 0, AnswerKind::Unreachable},
        {"reply 10.0.0.3 1500000 5 1", 1, "10.0.0.3", 1500, AnswerKind::Other},
        {"none", 0, "", 0, AnswerKind::Other},
        {"unsent Network is unreachable", 0, "", 0, AnswerKind::Other},
        {"error bad request", 0, "", 0, AnswerKind::Other},
        {"garbage", 0, "", 0, AnswerKind::Other},
        {"reply 10.0.0.300 5 0 0", 0, "", 0, AnswerKind::Other},
        {"reply 10.0.0.4 -5 0 0", 0, "", 0, AnswerKind::Other},
        {"reply 10.0.0.4 5 256 0", 0, "", 0, AnswerKind::Other},
        {"reply 10.0.0.4 5 0", 0, "", 0, AnswerKind::Other},
        {"reply 10.0.0.5 2000 0 0", 1, "10.0.0.5", 2, AnswerKind::EchoReply},  // still in step
    };
    std::vector<std::string> answers;
    for (const auto& c : cases) answers.push_back(c.line);
    trace::ProbeEchoService service(helper("ready ping", answers), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;

    for (const auto& c : cases) {
        const trace::EchoResult r = probe(service);
        EXPECT_EQ(r.replies, c.replies) << c.line;
        EXPECT_FALSE(r.cancelled) << c.line;
        EXPECT_FALSE(r.lost) << c.line;
        EXPECT_EQ(r.unsent,
                  std::string(c.line).rfind("unsent ", 0) == 0 ? "Network is unreachable" : "")
            << c.line;
        if (!c.replies) continue;
        EXPECT_EQ(core::dottedText(r.reply.address), c.address) << c.line;
        EXPECT_EQ(r.reply.roundTripTime, c.ms) << c.line;
        EXPECT_EQ(r.reply.kind, c.kind) << c.line;
    }
}

TEST_F(EchoClientTest, RequestsCarryTtlDestinationSizeAndTimeout) {
    trace::ProbeEchoService service(helper("ready raw", {"none", "none"}), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    service.sendEcho(kTarget, 1, std::string(32, 'a'), 2400ms);
    service.sendEcho(*core::parseDotted("10.0.0.1"), 255, std::string(128, 'a'), 150ms);
    service.close();
    // The helper saw its input end and left by itself.
    EXPECT_EQ(requests(), (std::vector<std::string>{"probe 1 192.0.2.9 32 2400",
                                                    "probe 255 10.0.0.1 128 150", "eof"}));
}

TEST_F(EchoClientTest, HelperThatDiesGivesNoRepliesUntilOpenedAgain) {
    trace::ProbeEchoService service(helper("ready ping", {"reply 10.0.0.1 900 11 0", "@exit"}),
                                    waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    EXPECT_EQ(probe(service).replies, 1);

    const auto start = core::Clock::now();
    for (int i = 0; i < 2; ++i) {
        const trace::EchoResult r = probe(service, 1, 2400ms);
        EXPECT_EQ(r.replies, 0);
        EXPECT_TRUE(r.lost);
    }
    // Bounds far apart from the time-outs, so a loaded machine cannot blur them.
    EXPECT_LT(msSince(start), 1500) << "a dead helper is noticed at once, not by time-out";
    EXPECT_EQ(service.socketKind(), "");

    EXPECT_TRUE(service.open(why)) << why;
    EXPECT_EQ(probe(service).replies, 1);
}

TEST_F(EchoClientTest, HungHelperTimesOutAndIsEnded) {
    trace::ProbeEchoService service(helper("ready ping", {"@hang", "none"}), waiter, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;

    const auto start = core::Clock::now();
    const trace::EchoResult r = probe(service, 1, 100ms);
    EXPECT_EQ(r.replies, 0);
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(r.lost);
    EXPECT_GE(msSince(start), 150);   // the probe's time-out and the margin
    EXPECT_LT(msSince(start), 5000);  // not the 30 s the helper would hang
    // Its late answer can never be taken for the next probe's: it is gone.
    EXPECT_EQ(service.socketKind(), "");
    EXPECT_EQ(probe(service).replies, 0);
}

TEST_F(EchoClientTest, CancelDuringTheWaitAbandonsTheProbe) {
    LoopWaiter loop;
    trace::ProbeEchoService service(helper("ready ping", {"@hang"}), loop, kQuick);
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    loop.duringWait = [&] { service.cancel(); };

    const auto start = core::Clock::now();
    const trace::EchoResult r = probe(service, 1, 2400ms);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.replies, 0);
    EXPECT_LT(msSince(start), 1500);  // not the 2400 ms time-out
    service.close();
}

TEST_F(EchoClientTest, CancelOutsideAWaitSpoilsNoLaterWait) {
    trace::ProbeEchoService service(helper("ready ping", {"reply 10.0.0.1 900 11 0"}), waiter,
                                    kQuick);
    service.cancel();  // Stop pressed between traces, or while the trace yields
    std::string why;
    ASSERT_TRUE(service.open(why)) << why;
    service.cancel();
    EXPECT_EQ(probe(service).replies, 1);
}

}  // namespace

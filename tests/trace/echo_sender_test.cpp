// ProbeEchoSender against a stand-in helper: send requests out, tagged answers in, whatever
// their order, and a helper that fails.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/ip_address.h"
#include "core/poll_waiter.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe_echo_sender.h"

namespace {

using namespace std::chrono_literals;
using trace::EchoStatus;

const core::IpAddress kTarget = *core::parseIpAddress("192.0.2.9");

// Each test runs the FAKE_PROBE script under /bin/sh as the helper, so real pipes and a real
// process stand behind the sender while the test fixes what is answered.
class EchoSenderTest : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove(logPath); }

    trace::ProbeEchoSender sender(const std::string& first, std::vector<std::string> answers) {
        // The script's arguments are the log path, the line that open() reads, then the answers in
        // the order they are to come.
        std::vector<std::string> argv{"/bin/sh", FAKE_PROBE, logPath.string(), first};
        argv.insert(argv.end(), answers.begin(), answers.end());
        return trace::ProbeEchoSender(argv, waiter, 2000ms);
    }
    // The outcomes of the next `count`, waiting for them as a window's notifier would.
    std::vector<trace::TaggedOutcome> outcomes(trace::ProbeEchoSender& s, std::size_t count) {
        std::vector<trace::TaggedOutcome> all;
        // The deadline turns a missing outcome into a short list rather than a hang, so callers
        // assert the size before they index.
        const auto deadline = core::Clock::now() + 3s;
        while (all.size() < count && core::Clock::now() < deadline) {
            // Built anew on each pass because outcomeFd() becomes -1 once the helper is lost; poll
            // ignores a negative descriptor and just waits out its 100 ms.
            pollfd readable{s.outcomeFd(), POLLIN, 0};
            ::poll(&readable, 1, 100);
            s.takeOutcomes(all);
        }
        return all;
    }
    // What the stand-in has read, once it has read count requests (or a while has passed).
    std::vector<std::string> requests(std::size_t count) const {
        const auto deadline = core::Clock::now() + 3s;
        for (;;) {
            // Reopened and read from the start each time, into a fresh vector, so no line counts
            // twice and a log that does not exist yet is simply tried again.
            std::ifstream in(logPath);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count || core::Clock::now() > deadline) return lines;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The process id and the test's name keep concurrent runs and tests from sharing a log.
    std::filesystem::path logPath =
        std::filesystem::temp_directory_path() /
        ("ostrelle-sender-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // As a fixture member it outlives any sender held in a test body.
    core::PollWaiter waiter;
};

TEST_F(EchoSenderTest, EachAnswerGoesToTheProbeWhoseIdItCarries) {
    const probe::HopAnswer hop{*core::parseIpAddress("10.0.0.1"), probe::AnswerKind::TimeExceeded,
                               probe::kTimeExceeded, 0, 0};
    // The answers come as 8, 7, 9 while the requests go as 7, 8, 9, 10, so matching by order would
    // fail.
    auto s =
        sender("ready raw",
               {probe::taggedLine(8, probe::replyLine(hop, 1234us)), probe::taggedLine(7, "none"),
                probe::taggedLine(9, probe::errorLine("too many probes in flight")),
                "error expected: probe ..."});
    std::string why;
    ASSERT_TRUE(s.open(why)) << why;
    // The second field is id - 5, giving 2, 3, 4 and 5, so each logged request differs in more
    // than its id.
    for (std::uint64_t id : {7, 8, 9, 10})
        ASSERT_TRUE(s.send({id, kTarget, static_cast<std::uint8_t>(id - 5), 32, 2400ms}));
    // Three outcomes for four requests: nothing in the script answers 10.
    const auto got = outcomes(s, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 8u);
    EXPECT_EQ(got[0].result.status, EchoStatus::Answered);
    EXPECT_EQ(got[0].result.reply.address, hop.from);
    EXPECT_EQ(got[0].result.reply.roundTrip, 1234us);
    EXPECT_EQ(got[0].result.reply.kind, trace::AnswerKind::TimeExceeded);
    EXPECT_EQ(got[1].id, 7u);
    EXPECT_EQ(got[1].result.status, EchoStatus::Silent);
    // A refused send was not sent: no lost probe. The untagged error belongs to none.
    EXPECT_EQ(got[2].id, 9u);
    EXPECT_EQ(got[2].result.status, EchoStatus::Unsent);
    EXPECT_EQ(got[2].result.unsent, "too many probes in flight");
    EXPECT_EQ(requests(4), (std::vector<std::string>{
                               "send 7 2 192.0.2.9 32 2400", "send 8 3 192.0.2.9 32 2400",
                               "send 9 4 192.0.2.9 32 2400", "send 10 5 192.0.2.9 32 2400"}));
    s.close();
    EXPECT_EQ(s.outcomeFd(), -1);
    EXPECT_FALSE(s.send({11, kTarget, 1, 32, 2400ms}));
}

TEST_F(EchoSenderTest, AHelperThatDiesOrCannotOpenIsReported) {
    {
        // The helper opens properly and then ends with request 1 unanswered, which must still
        // yield an outcome.
        auto s = sender("ready ping", {"@exit"});
        std::string why;
        ASSERT_TRUE(s.open(why));
        ASSERT_TRUE(s.send({1, kTarget, 1, 32, 2400ms}));
        const auto got = outcomes(s, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].result.status, EchoStatus::Lost);
        // The descriptor is given up without a call to close().
        EXPECT_EQ(s.outcomeFd(), -1);
    }
    {
        // A first line starting with "error" makes open() fail, and why receives the text after
        // that word.
        auto s = sender("error ICMP is not permitted", {});
        std::string why;
        EXPECT_FALSE(s.open(why));
        EXPECT_EQ(why, "ICMP is not permitted");
        EXPECT_EQ(s.outcomeFd(), -1);
    }
}

}  // namespace

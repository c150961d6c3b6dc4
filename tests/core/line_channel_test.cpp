// LineChannel: framing of the helper's lines, and the deadline kept across reads and waits.
#include "core/line_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "tests/support/fake_waiter.h"
#include "tests/support/scripted_byte_source.h"

namespace {

using namespace std::chrono_literals;
using core::Clock;
using S = core::LineStatus;

const auto kLater = 10s;  // a deadline that no case reaches

TEST(LineChannel, Framing) {
    const struct {
        const char* name;
        std::deque<std::string> chunks;
        std::vector<std::pair<S, std::string>> reads;
    } cases[] = {
        {"split across reads",
         {"rea", "", "dy ping\r\nno", "ne\n"},
         {{S::Line, "ready ping"}, {S::Line, "none"}}},
        {"partial last line dropped",
         {"none\nrepl"},
         {{S::Line, "none"}, {S::Closed, ""}, {S::Closed, ""}}},
        {"longest line", {std::string(16, 'x') + "\n"}, {{S::Line, std::string(16, 'x')}}},
        {"line too long", {std::string(17, 'x') + "\n"}, {{S::TooLong, ""}}},
        {"no end in sight", {std::string(40, 'x')}, {{S::TooLong, ""}}},
    };
    for (const auto& c : cases) {
        test::ScriptedByteSource source(c.chunks);
        test::FakeWaiter waiter;
        core::LineChannel channel(source, waiter, 16);
        for (const auto& [status, text] : c.reads) {
            std::string line;
            ASSERT_EQ(channel.readLine(line, Clock::now() + kLater), status) << c.name;
            if (status == S::Line) {
                EXPECT_EQ(line, text) << c.name;
            }
        }
    }
}

// Read now: what has come is taken in, and the channel never waits for the rest.
TEST(LineChannel, ReadNowTakesWhatHasComeAndNeverWaits) {
    test::ScriptedByteSource source({"12 no", "", "ne\n13 none\n14", ""});
    test::FakeWaiter waiter;
    waiter.duringWait = [] { ADD_FAILURE() << "the channel waited"; };
    core::LineChannel channel(source, waiter);
    std::string line;
    EXPECT_EQ(channel.readLineNow(line), S::TimedOut);
    EXPECT_EQ(channel.readLineNow(line), S::Line);
    EXPECT_EQ(line, "12 none");
    EXPECT_EQ(channel.readLineNow(line), S::Line);
    EXPECT_EQ(line, "13 none");
    EXPECT_EQ(channel.readLineNow(line), S::TimedOut);
    EXPECT_EQ(channel.readLineNow(line), S::Closed);
}

TEST(LineChannel, WaitOutcomesPassThrough) {
    for (const auto& [wait, status] : {std::pair{core::WaitResult::TimedOut, S::TimedOut},
                                       std::pair{core::WaitResult::Cancelled, S::Cancelled}}) {
        test::ScriptedByteSource source({"", ""});
        test::FakeWaiter waiter;
        waiter.result = wait;
        core::LineChannel channel(source, waiter);
        std::string line;
        EXPECT_EQ(channel.readLine(line, Clock::now() + kLater), status);
    }
}

TEST(LineChannel, DeadlineIsCheckedBeforeEachRead) {
    // A line already taken in is handed out whatever the time; bytes still unread are not
    // read once the deadline has passed, unless the waiter has just found them in time.
    const struct {
        const char* name;
        std::deque<std::string> chunks;
        bool lineBuffered;  // a first readLine took in this line along with the first
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds waitReturnsAfter;
        S expected;
    } cases[] = {
        {"bytes waiting, deadline passed", {"none\n"}, false, -1ms, 0ms, S::TimedOut},
        {"line taken in, deadline passed", {"ready ping\nnone\n"}, true, -1ms, 0ms, S::Line},
        {"ready found in time, returned late", {"", "none\n"}, false, 20ms, 60ms, S::Line},
    };
    for (const auto& c : cases) {
        test::ScriptedByteSource source(c.chunks);
        test::FakeWaiter waiter;
        waiter.duringWait = [&] { std::this_thread::sleep_for(c.waitReturnsAfter); };
        core::LineChannel channel(source, waiter);
        std::string line;
        if (c.lineBuffered) {
            ASSERT_EQ(channel.readLine(line, Clock::now() + kLater), S::Line);
        }
        EXPECT_EQ(channel.readLine(line, Clock::now() + c.deadline), c.expected) << c.name;
        if (c.expected == S::Line) {
            EXPECT_EQ(line, "none") << c.name;
        }
    }
}

// Nothing comes, ever: each read finds nothing yet.
class SilentSource final : public core::ByteSource {
  public:
    int readFd() const override { return -1; }
    long readSome(char*, std::size_t) override { return kWouldBlock; }
};

TEST(LineChannel, SpinReadsAgainInsteadOfWaitingUntilItsEndNeverPastTheDeadline) {
    // A wait ends the read as cancelled, so a line read shows that no wait came first.
    const struct {
        const char* name;
        std::chrono::milliseconds spin;
        S expected;
    } cases[] = {
        {"line within the spin", 10s, S::Line},
        {"no spin", 0ms, S::Cancelled},
    };
    for (const auto& c : cases) {
        test::ScriptedByteSource source({"", "", "none\n"});
        test::FakeWaiter waiter;
        waiter.result = core::WaitResult::Cancelled;
        core::LineChannel channel(source, waiter);
        std::string line;
        const auto now = Clock::now();
        EXPECT_EQ(channel.readLine(line, now + kLater, now + c.spin), c.expected) << c.name;
    }

    SilentSource silent;
    test::FakeWaiter waiter;
    waiter.result = core::WaitResult::TimedOut;
    core::LineChannel channel(silent, waiter);
    std::string line;
    const auto start = Clock::now();
    EXPECT_EQ(channel.readLine(line, start + 20ms, start + 10s), S::TimedOut);
    EXPECT_LT(Clock::now() - start, 2s);
}

TEST(LineChannel, SourceThatNeverPausesEndsAtTheDeadline) {
    // One byte per read and never a line end: without the check before each read only the
    // line limit would end it, some four seconds on.
    test::ScriptedByteSource source({}, true);
    test::FakeWaiter waiter;
    core::LineChannel channel(source, waiter);
    std::string line;
    const auto start = Clock::now();
    EXPECT_EQ(channel.readLine(line, start + 50ms), S::TimedOut);
    EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace

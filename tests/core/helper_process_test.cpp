// Starting and ending helper programs, and reading their lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>

#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "core/poll_waiter.h"
#include "tests/support/fake_waiter.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> allLines(core::HelperProcess& helper) {
    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::vector<std::string> lines;
    for (std::string line;
         channel.readLine(line, core::Clock::now() + 1s) == core::LineStatus::Line;)
        lines.push_back(line);
    return lines;
}

bool exists(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(HelperProcess, TalksLinesAndEndsWhenItsInputCloses) {
    core::HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.start({"cat"}, why)) << why;
    const int pid = helper.pid();
    EXPECT_TRUE(helper.writeLine("probe 1 192.0.2.9 32 2400"));
    EXPECT_FALSE(helper.writeLine("two\nlines"));

    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::string line;
    ASSERT_EQ(channel.readLine(line, core::Clock::now() + 1s), core::LineStatus::Line);
    EXPECT_EQ(line, "probe 1 192.0.2.9 32 2400");

    helper.end(1s);
    EXPECT_FALSE(helper.running());
    EXPECT_FALSE(exists(pid));
}

TEST(HelperProcess, KillsAHelperThatDoesNotExit) {
    core::HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.start({"sh", "-c", "exec sleep 30"}, why)) << why;
    const int pid = helper.pid();
    const auto start = core::Clock::now();
    helper.end(20ms);
    EXPECT_LT(core::Clock::now() - start, 5s);  // not the 30 s it would sleep
    EXPECT_FALSE(exists(pid));
}

TEST(HelperProcess, MissingProgramIsNamed) {
    core::HelperProcess helper;
    std::string why;
    EXPECT_FALSE(helper.start({"/nonexistent/helper"}, why));
    EXPECT_NE(why.find("/nonexistent/helper"), std::string::npos) << why;
    EXPECT_FALSE(helper.running());
}

TEST(HelperProcess, WritingToAHelperThatStoppedReadingFailsQuietly) {
    core::HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.start({"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"}, why)) << why;
    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::string line;
    ASSERT_EQ(channel.readLine(line, core::Clock::now() + 1s), core::LineStatus::Line);
    // Without care this raises SIGPIPE and ends the test program.
    EXPECT_FALSE(helper.writeLine("probe 1 192.0.2.9 32 2400"));
    helper.end(0ms);
}

TEST(HelperProcess, InheritsNothingButItsPipes) {
    // fopen sets no CLOEXEC, like a library that forgot to.
    std::FILE* leaky = std::fopen("/dev/null", "r");
    ASSERT_NE(leaky, nullptr);
    core::HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.start({"ls", "/proc/self/fd"}, why)) << why;
    // 3 is the listing's own directory.
    EXPECT_EQ(allLines(helper), (std::vector<std::string>{"0", "1", "2", "3"}));
    std::fclose(leaky);
}

// A byte stream delivered in scripted chunks; an empty chunk means "nothing there yet".
class ChunkSource final : public core::ByteSource {
  public:
    explicit ChunkSource(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
    int readFd() const override { return -1; }
    long readSome(char* buffer, std::size_t size) override {
        if (chunks_.empty()) return 0;
        std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        if (chunk.empty()) return kWouldBlock;
        const std::size_t n = std::min(size, chunk.size());
        chunk.copy(buffer, n);
        if (n < chunk.size()) chunks_.push_front(chunk.substr(n));
        return static_cast<long>(n);
    }

  private:
    std::deque<std::string> chunks_;
};

TEST(LineChannel, Framing) {
    using S = core::LineStatus;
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
        ChunkSource source(c.chunks);
        test::FakeWaiter waiter;
        core::LineChannel channel(source, waiter, 16);
        for (const auto& [status, text] : c.reads) {
            std::string line;
            ASSERT_EQ(channel.readLine(line, core::Clock::now()), status) << c.name;
            if (status == S::Line) {
                EXPECT_EQ(line, text) << c.name;
            }
        }
    }
}

TEST(LineChannel, WaitOutcomesPassThrough) {
    for (const auto& [wait, status] :
         {std::pair{core::WaitResult::TimedOut, core::LineStatus::TimedOut},
          std::pair{core::WaitResult::Cancelled, core::LineStatus::Cancelled}}) {
        ChunkSource source({"", ""});
        test::FakeWaiter waiter;
        waiter.result = wait;
        core::LineChannel channel(source, waiter);
        std::string line;
        EXPECT_EQ(channel.readLine(line, core::Clock::now()), status);
    }
}

}  // namespace

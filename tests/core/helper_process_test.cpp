// Starting and ending helper programs, and reading their lines through the channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "core/poll_waiter.h"

namespace {

using namespace std::chrono_literals;

// Runs real system programs as helpers and checks the life of a HelperProcess: start, lines
// exchanged, end, and what the child inherits. Output is read through a LineChannel, which takes
// the helper as its byte source and a PollWaiter for the waiting. Reading stops at the first
// status other than Line, be it a closed pipe or a timeout, and each line gets a fresh second.
std::vector<std::string> allLines(core::HelperProcess& helper) {
    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::vector<std::string> lines;
    for (std::string line;
         channel.readLine(line, core::Clock::now() + 1s) == core::LineStatus::Line;)
        lines.push_back(line);
    return lines;
}

// A process that has exited but was not waited for still has its /proc entry, so false also means
// it was reaped.
bool exists(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(HelperProcess, TalksLinesAndEndsWhenItsInputCloses) {
    core::HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.start({"cat"}, why)) << why;
    const int pid = helper.pid();
    EXPECT_TRUE(helper.writeLine("probe 1 192.0.2.9 32 2400"));
    // An embedded newline would reach the helper as two lines, so the write is refused.
    EXPECT_FALSE(helper.writeLine("two\nlines"));

    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::string line;
    ASSERT_EQ(channel.readLine(line, core::Clock::now() + 1s), core::LineStatus::Line);
    EXPECT_EQ(line, "probe 1 192.0.2.9 32 2400");

    // cat exits by itself once its input reaches end of file.
    helper.end(1s);
    EXPECT_FALSE(helper.running());
    EXPECT_FALSE(exists(pid));
}

TEST(HelperProcess, KillsAHelperThatDoesNotExit) {
    core::HelperProcess helper;
    std::string why;
    // exec puts sleep in the shell's place, so pid() is the sleeper itself. It never reads its
    // input, so closing that does not end it.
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
    // The helper closes its input but stays alive, so the write meets a pipe without a reader and
    // not a dead process.
    ASSERT_TRUE(helper.start({"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"}, why)) << why;
    core::PollWaiter waiter;
    core::LineChannel channel(helper, waiter);
    std::string line;
    // Waiting for this line ensures the input is already closed; an earlier write could still fit
    // in the pipe and succeed.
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

// A helper of its own group is out of reach of a Ctrl+C sent to the program's.
TEST(HelperProcess, OwnGroupOrTheProgramsAsAsked) {
    for (const auto group :
         {core::HelperProcess::Group::Program, core::HelperProcess::Group::Own}) {
        core::HelperProcess helper;
        std::string why;
        ASSERT_TRUE(helper.start({"sh", "-c", "awk '{print $5}' /proc/$$/stat"}, why,
                                 core::HelperProcess::ErrorOutput::Discard, group))
            << why;
        // The fifth field of stat is the process group. A group's leader has a group number equal
        // to its pid, so Own expects the helper's pid.
        const int expected = group == core::HelperProcess::Group::Own ? helper.pid() : ::getpgrp();
        EXPECT_EQ(allLines(helper), std::vector<std::string>{std::to_string(expected)});
    }
}

}  // namespace

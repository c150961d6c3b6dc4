// The program's command line: what asks for a trace, the trace's options, and the usage errors
// that end the program with status 2 and nothing on standard output.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/net/process.h"

namespace {

using app::CommandLine;
using Mode = CommandLine::Mode;
using trace::ReportFormat;

TEST(CommandLine, WindowsUnlessATraceIsAskedFor) {
    const std::vector<std::vector<std::string>> windows = {
        {},
        {"--help"},
        {"--version"},
        {"-platform", "offscreen"},             // Qt's own, for the windows' parser
        {"--trace", "example.test", "--help"},  // help wins
        {"--bogus"},
    };
    for (const auto& args : windows)
        EXPECT_EQ(app::parseCommandLine(args).mode, Mode::Windows)
            << ::testing::PrintToString(args);
}

TEST(CommandLine, TraceOptionsInAnyOrderAndEitherSpelling) {
    const struct {
        std::vector<std::string> args;
        std::string host;
        ReportFormat format;
        bool names;
        int maxTtl;
    } cases[] = {
        {{"--trace", "example.test"}, "example.test", ReportFormat::Text, false, 255},
        {{"--trace=2001:db8::1", "--format=json", "--names", "--max-ttl", "30"},
         "2001:db8::1",
         ReportFormat::Json,
         true,
         30},
        {{"--format", "csv", "--max-ttl=1", "--trace", "fe80::1%eth0"},
         "fe80::1%eth0",
         ReportFormat::Csv,
         false,
         1},
    };
    for (const auto& c : cases) {
        const CommandLine line = app::parseCommandLine(c.args);
        ASSERT_EQ(line.mode, Mode::Trace) << line.problem;
        EXPECT_EQ(line.trace.host, c.host);
        EXPECT_EQ(line.trace.format, c.format);
        EXPECT_EQ(line.trace.names, c.names);
        EXPECT_EQ(line.trace.maxTtl, c.maxTtl);
    }
}

// The method's own port unless --port gives one.
TEST(CommandLine, ProbeAndPort) {
    using probe::ProbeMethod;
    const struct {
        std::vector<std::string> args;
        trace::Probing probing;
    } cases[] = {
        {{"--trace", "h"}, {}},
        {{"--trace", "h", "--probe", "icmp"}, {}},
        {{"--trace", "h", "--probe=udp"}, {ProbeMethod::Udp, 33434}},
        {{"--probe", "tcp", "--trace", "h"}, {ProbeMethod::Tcp, 80}},
        {{"--trace", "h", "--port", "443", "--probe", "tcp"}, {ProbeMethod::Tcp, 443}},
        {{"--trace", "h", "--probe", "udp", "--port=65535"}, {ProbeMethod::Udp, 65535}},
    };
    for (const auto& c : cases) {
        const CommandLine line = app::parseCommandLine(c.args);
        ASSERT_EQ(line.mode, Mode::Trace) << line.problem;
        EXPECT_EQ(line.trace.probing, c.probing) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--trace"}, "--trace needs a value"},
        {{"--trace", "--names"}, "--trace needs a value"},
        {{"--trace="}, "--trace needs a host"},
        {{"--format", "csv"}, "these options go with --trace HOST"},
        {{"--names"}, "these options go with --trace HOST"},
        {{"--trace", "h", "--format", "xml"}, "--format is text, csv or json, not xml"},
        {{"--trace", "h", "--max-ttl", "0"}, "--max-ttl is a number from 1 to 255, not 0"},
        {{"--trace", "h", "--max-ttl", "256"}, "--max-ttl is a number from 1 to 255, not 256"},
        {{"--trace", "h", "--max-ttl", "3x"}, "--max-ttl is a number from 1 to 255, not 3x"},
        {{"--trace", "h", "--names=yes"}, "--names takes no value"},
        {{"--trace", "h", "extra"}, "unexpected argument extra"},
        {{"--trace", "h", "-platform", "offscreen"}, "unknown option -platform"},
        {{"--trace", "a", "--trace", "b"}, "--trace is given twice"},
        {{"--trace", "h", "--probe", "sctp"}, "--probe is icmp, udp or tcp, not sctp"},
        {{"--trace", "h", "--probe=UDP"}, "--probe is icmp, udp or tcp, not UDP"},
        {{"--trace", "h", "--port=53"}, "--port goes with --probe udp or tcp"},
        {{"--trace", "h", "--probe", "icmp", "--port", "53"},
         "--port goes with --probe udp or tcp"},
        {{"--trace", "h", "--probe", "tcp", "--port", "0"},
         "--port is a number from 1 to 65535, not 0"},
        {{"--trace", "h", "--probe", "tcp", "--port", "65536"},
         "--port is a number from 1 to 65535, not 65536"},
        {{"--trace", "h", "--probe", "udp", "--port"}, "--port needs a value"},
        // Options of the route monitor still to come are refused, not ignored.
        {{"--rounds", "10", "--trace", "h"}, "--rounds is not available yet"},
        {{"--trace", "h", "--interval", "1"}, "--interval is not available yet"},
    };
    for (const auto& c : cases) {
        const CommandLine line = app::parseCommandLine(c.args);
        EXPECT_EQ(line.mode, Mode::UsageError) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.problem, c.problem) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, UsageErrorEndsTheProgramWithTwoAndPrintsNothing) {
    std::string out, err;
    EXPECT_EQ(testnet::runCommand({OSTRELLE_PROGRAM, "--trace", "h", "--rounds", "3"}, &out, &err),
              2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "ostrelle: --rounds is not available yet\nTry 'ostrelle --help' for the options.\n");
}

}  // namespace

// The program's command line: what asks for a trace, the trace's options, and the usage errors
// that end the program with status 2 and nothing on standard output.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/net/process.h"

namespace {

using app::CommandLine;
using Mode = CommandLine::Mode;
using trace::ReportFormat;

// What Qt or the windows' parser may understand is passed on unjudged, so an unknown option such
// as --bogus is no usage error here. The trace's own options are the exception: --names without
// --trace is refused, as the usage error cases below show.
TEST(CommandLine, WindowsUnlessATraceIsAskedFor) {
    const std::vector<std::vector<std::string>> windows = {
        {},
        {"--help"},
        {"--version"},
        {"-platform", "offscreen"},             // Qt's own, for the windows' parser
        {"--trace", "example.test", "--help"},  // help wins
        {"--bogus"},
    };
    // Only the mode is compared. The arguments are printed on failure because the rows have no
    // names of their own.
    for (const auto& args : windows)
        EXPECT_EQ(app::parseCommandLine(args).mode, Mode::Windows)
            << ::testing::PrintToString(args);
}

// The rows mix "--option value" with "--option=value" and put --trace first, in the middle and
// last. Some values sit on a limit: --max-ttl=1, --interval 0.1 and --rounds 1000000 must still be
// accepted.
TEST(CommandLine, TraceOptionsInAnyOrderAndEitherSpelling) {
    const struct {
        std::vector<std::string> args;
        std::string host;
        ReportFormat format;
        bool names;
        // std::nullopt expects the parser to leave the limit unset when --max-ttl is absent, not
        // to fill in a number.
        std::optional<int> maxTtl;
        // Rows without --rounds expect 0. That lies outside the accepted range of 1 to 1000000, so
        // it cannot be confused with a number the user gave.
        int rounds = 0;
        // The option takes seconds and the result is compared in milliseconds: "0.1" becomes 100
        // and "2.5" becomes 2500. Rows that give no interval rely on this default of 1000.
        int intervalMs = 1000;
    } cases[] = {
        {{"--trace", "example.test"}, "example.test", ReportFormat::Text, false, std::nullopt},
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
        // The route monitor's rounds: a second apart unless told otherwise.
        {{"--rounds", "10", "--trace", "h"}, "h", ReportFormat::Text, false, std::nullopt, 10},
        {{"--trace", "h", "--rounds=3", "--interval", "0.1"},
         "h",
         ReportFormat::Text,
         false,
         std::nullopt,
         3,
         100},
        {{"--trace", "h", "--interval=2.5", "--rounds", "1000000"},
         "h",
         ReportFormat::Text,
         false,
         std::nullopt,
         1000000,
         2500},
    };
    for (const auto& c : cases) {
        const CommandLine line = app::parseCommandLine(c.args);
        // The trace's fields mean something only in this mode, so a wrong mode ends the test here
        // and shows the parser's complaint.
        ASSERT_EQ(line.mode, Mode::Trace) << line.problem;
        EXPECT_EQ(line.trace.host, c.host);
        EXPECT_EQ(line.trace.format, c.format);
        EXPECT_EQ(line.trace.names, c.names);
        EXPECT_EQ(line.trace.maxTtl, c.maxTtl);
        EXPECT_EQ(line.trace.rounds, c.rounds);
        // count() drops the unit, so this holds only while the interval is kept in milliseconds.
        EXPECT_EQ(line.trace.interval.count(), c.intervalMs);
    }
}

// The method's own port unless --port gives one.
TEST(CommandLine, ProbeAndPort) {
    using probe::ProbeMethod;
    const struct {
        std::vector<std::string> args;
        // Empty braces stand for a default Probing, so the first two rows together require that
        // "--probe icmp" equals giving no --probe. In the fifth row --port 443 comes before
        // --probe tcp and must still win over tcp's 80, so the method's own port may not overwrite
        // one already read.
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

// A missing value and an empty one differ: "--trace" followed by "--names" needs a value, while
// "--trace=" has one that names no host. A single dash does not make the next argument an option,
// since "--rounds -3" is reported as a number out of range.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        // The bare message, without the program's name or the hint to try --help, which appear
        // only in the program's own output.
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
        {{"--trace", "h", "--rounds", "0"}, "--rounds is a number from 1 to 1000000, not 0"},
        {{"--trace", "h", "--rounds", "-3"}, "--rounds is a number from 1 to 1000000, not -3"},
        {{"--trace", "h", "--rounds", "ten"}, "--rounds is a number from 1 to 1000000, not ten"},
        {{"--trace", "h", "--rounds", "3", "--interval", "0.05"},
         "--interval is seconds from 0.1 to 3600, not 0.05"},
        {{"--trace", "h", "--rounds", "3", "--interval", "1e2"},
         "--interval is seconds from 0.1 to 3600, not 1e2"},
        {{"--trace", "h", "--rounds", "3", "--interval", "nan"},
         "--interval is seconds from 0.1 to 3600, not nan"},
        {{"--trace", "h", "--rounds", "3", "--interval", "3601"},
         "--interval is seconds from 0.1 to 3600, not 3601"},
        {{"--trace", "h", "--interval", "1"}, "--interval goes with --rounds N"},
    };
    for (const auto& c : cases) {
        const CommandLine line = app::parseCommandLine(c.args);
        EXPECT_EQ(line.mode, Mode::UsageError) << ::testing::PrintToString(c.args);
        // The text is compared whole, so rewording a message in the parser means changing its row
        // here too.
        EXPECT_EQ(line.problem, c.problem) << ::testing::PrintToString(c.args);
    }
}

// Runs the built program instead of calling the parser, so it also covers the exit status and
// which stream the message goes to.
TEST(CommandLine, UsageErrorEndsTheProgramWithTwoAndPrintsNothing) {
    std::string out, err;
    // Port 3 is within range, so the missing --probe is the one thing to complain about.
    EXPECT_EQ(testnet::runCommand({OSTRELLE_PROGRAM, "--trace", "h", "--port", "3"}, &out, &err),
              2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "ostrelle: --port goes with --probe udp or tcp\nTry 'ostrelle --help' for the "
              "options.\n");
}

}  // namespace

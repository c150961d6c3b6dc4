// The route trace against a scripted path: rounds of probes in, report, List1 and the end out.
#include "trace/trace_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_socket_library.h"
#include "tests/support/fake_trace_fields.h"
#include "tests/support/fake_waiter.h"
#include "tests/support/message_recorder.h"
#include "tests/support/scripted_echo.h"
#include "trace/probe/probe_protocol.h"
#include "trace/report_text.h"

namespace {

using test::echoFrom;
using test::parameterProblem;
using test::Path;
using test::router;
using test::silent;
using test::tooBig;
using test::unreachable;
using trace::EndKind;
using trace::TraceEnd;

const std::string kHeader = "Tracing Route to example.test:\r\n\r\n";
// Starts with a line break because the last hop line already ends in one, so the two together
// leave a blank line before the ending. There is no break after it, which lets the tests compare
// the whole text exactly.
const std::string kComplete = "\r\nTrace Route Complete";
const std::string kStopped = "\r\nTrace stopped.";

class TraceDriverTest : public ::testing::Test {
  public:  // the case tables arrange the fixture
    TraceDriverTest() { resolver.hosts["example.test"] = "192.0.2.9"; }

    // Shared by the sockets, the resolver and the echo service, so one list shows the order of
    // calls across all three. Members are built in declaration order: the log has to stand before
    // the fakes that take it, and the driver after everything it is given.
    test::Log log;
    test::FakeFields fields;
    test::FakeSocketLibrary sockets{log};
    test::FakeHostResolver resolver{log};
    test::ScriptedEcho echo{log};
    test::MessageRecorder messages;
    test::FakeWaiter lookupWaiter;
    trace::TraceDriver driver{fields, {sockets, resolver, lookupWaiter, echo, messages}};

    // The report's text as the window shows it, and as its document writes it.
    std::string shown() const {
        // The field holds CR LF while trace::reportText writes LF alone, so the carriage returns
        // are dropped before the two are compared.
        std::string text = fields.t4;
        std::erase(text, '\r');
        return text;
    }

    // Both ends are included: ttls(1, 3) gives "1", "2", "3". It fits traces where each TTL took a
    // single attempt; a TTL that was tried again appears in List1 more than once and has to be
    // written out by hand.
    std::vector<std::string> ttls(int from, int to) {
        std::vector<std::string> out;
        for (int t = from; t <= to; ++t) out.push_back(std::to_string(t));
        return out;
    }
};

// One scripted route and everything it should produce. The path maps a TTL to its answers in the
// order of the attempts, so {3, {silent(), silent(), router(...)}} is answered on the third try. A
// TTL with no entry stays silent.
struct Scenario {
    const char* name;
    Path path;
    // One entry for each attempt, not for each hop: two silences and an answer at TTL 3 give "3",
    // "3", "3".
    std::vector<std::string> list1;
    std::string report;  // after the header
    TraceEnd end;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class TraceScenario : public TraceDriverTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(TraceScenario, ReportAndEnd) {
    const Scenario& s = GetParam();
    // The script has to be in place before TraceRT, which runs the whole trace and returns its
    // end. After that call nothing is pending and the fields can be read directly.
    echo.path = s.path;

    EXPECT_EQ(driver.TraceRT(), s.end);

    EXPECT_EQ(fields.list1, s.list1);
    EXPECT_EQ(fields.t4, kHeader + s.report);
    // The driver keeps a structured report beside the text it writes to the field. Rendering the
    // former must give the latter, or a saved document would differ from what the user saw.
    EXPECT_EQ(trace::reportText(driver.report()), shown());
    EXPECT_EQ(fields.t1, "192.0.2.9");
    EXPECT_TRUE(messages.messages.empty());
    // Stops the test here if the log is too short, because log.size() - 2 is unsigned and would
    // wrap to a huge index.
    ASSERT_GE(log.size(), 2u);
    // The echo service is closed before the sockets are released, and nothing is logged after
    // that, whichever way the scenario ended.
    EXPECT_EQ(log[log.size() - 2], "echo close");
    EXPECT_EQ(log.back(), "sockets release");
    // Every attempt probed the TTL that List1 shows for it.
    ASSERT_EQ(echo.sent.size(), s.list1.size());
    // The size check above is an ASSERT so that this loop cannot index past the end of list1 when
    // the driver sent a different number of probes.
    for (std::size_t i = 0; i < echo.sent.size(); ++i)
        EXPECT_EQ(std::to_string(echo.sent[i].ttl), s.list1[i]) << "attempt " << i;
    // Each hop line came with the node it names, for that node's name to follow.
    std::string lines;
    for (const core::IpAddress& node : fields.hops) lines += core::ipText(node) + "\r\n";
    std::string addresses;
    // Walks the expected text from one "Hop #" to the next. The ++at steps off the match just
    // handled, otherwise find would return the same position for ever.
    for (std::size_t at = 0; (at = s.report.find("Hop #", at)) != std::string::npos; ++at) {
        const std::size_t end = s.report.find("\r\n", at);
        const std::string line = s.report.substr(at, end - at);
        if (!line.ends_with("Request timed out."))
            addresses += line.substr(line.rfind('\t') + 1) + "\r\n";
    }
    EXPECT_EQ(lines, addresses);
}

// Several paths script more than the trace should use. In SilentBoundReached the fourth answer at
// TTL 2 must stay unused, since three silences end that hop; in the unreachable and too-big cases
// the target waits one TTL further on and must not be probed. Times of 0, 1 and 8 ms print as "<10
// ms", 12 prints as "12 ms". The 1500 ms router reply prints "*" for its time but keeps its
// address, and takes one attempt, because a late answer is not a silence.
INSTANTIATE_TEST_SUITE_P(
    Trace, TraceScenario,
    ::testing::Values(Scenario{"TargetAtHopOne",
                               {{1, {echoFrom("192.0.2.9", 0)}}},
                               {"1"},
                               "Hop #\t1\t<10 ms\t192.0.2.9\r\n" + kComplete,
                               TraceEnd::Completed},
                      Scenario{"SilentTwiceThenAnswered",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {router("10.0.0.2", 12)}},
                                {3, {silent(), silent(), router("10.0.0.3", 27)}},
                                {4, {echoFrom("192.0.2.9", 30)}}},
                               {"1", "2", "3", "3", "3", "4"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t12 ms\t10.0.0.2\r\n"
                               "Hop #\t3\t27 ms\t10.0.0.3\r\n"
                               "Hop #\t4\t30 ms\t192.0.2.9\r\n" +
                                   kComplete,
                               TraceEnd::Completed},
                      Scenario{"SilentBoundReached",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {silent(), silent(), silent(), router("10.0.0.2")}},
                                {3, {echoFrom("192.0.2.9", 40)}}},
                               {"1", "2", "2", "2", "3"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t*\tRequest timed out.\r\n"
                               "Hop #\t3\t40 ms\t192.0.2.9\r\n" +
                                   kComplete,
                               TraceEnd::Completed},
                      Scenario{
                          "SlowReplyStillCounts",
                          {{1, {router("10.0.0.1", 1500)}}, {2, {echoFrom("192.0.2.9", 1200)}}},
                          {"1", "2"},
                          "Hop #\t1\t*\t10.0.0.1\r\n"
                          "Hop #\t2\t1200 ms\t192.0.2.9\r\n" +
                              kComplete,
                          TraceEnd::Completed},
                      Scenario{"RouterSaysUnreachable",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {unreachable("10.0.0.2", 15)}},
                                {3, {echoFrom("192.0.2.9")}}},
                               {"1", "2"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t15 ms\t10.0.0.2\r\n"
                               "\r\nDestination unreachable.",
                               TraceEnd::Unreachable},
                      // Both families' "too big" (ICMPv6 packet too big, IPv4 fragmentation
                      // needed) end the trace with the size the router gave.
                      Scenario{"RouterSaysPacketTooBig",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {tooBig("10.0.0.2", 1400, 15)}},
                                {3, {echoFrom("192.0.2.9")}}},
                               {"1", "2"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t15 ms\t10.0.0.2\r\n"
                               "\r\nPacket too big: the router passes packets of at most 1400 "
                               "bytes.",
                               TraceEnd::PacketTooBig},
                      Scenario{"RouterSaysPacketTooBigWithoutItsSize",
                               {{1, {tooBig("10.0.0.1", 0, 15)}}, {2, {echoFrom("192.0.2.9")}}},
                               {"1"},
                               "Hop #\t1\t15 ms\t10.0.0.1\r\n"
                               "\r\nPacket too big: the router did not say what size it passes.",
                               TraceEnd::PacketTooBig},
                      Scenario{"ParameterProblemEndsTheTrace",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {parameterProblem("10.0.0.2", 8)}},
                                {3, {echoFrom("192.0.2.9")}}},
                               {"1", "2"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t<10 ms\t10.0.0.2\r\n"
                               "\r\nParameter problem: a node could not process the echo "
                               "request's header.",
                               TraceEnd::ParameterProblem},
                      // Only the target's echo reply completes: an error from its address is a
                      // hop, be it a router that owns the address or a forger on the path.
                      Scenario{"TimeExceededFromTheTargetsAddressIsAHop",
                               {{1, {router("10.0.0.1", 1)}},
                                {2, {router("192.0.2.9", 8)}},
                                {3, {echoFrom("192.0.2.9", 20)}}},
                               {"1", "2", "3"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t<10 ms\t192.0.2.9\r\n"
                               "Hop #\t3\t20 ms\t192.0.2.9\r\n" +
                                   kComplete,
                               TraceEnd::Completed},
                      Scenario{"UnreachableFromTheTargetsAddressIsUnreachable",
                               {{1, {router("10.0.0.1", 1)}}, {2, {unreachable("192.0.2.9", 15)}}},
                               {"1", "2"},
                               "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
                               "Hop #\t2\t15 ms\t192.0.2.9\r\n"
                               "\r\nDestination unreachable.",
                               TraceEnd::Unreachable}),
    [](const auto& info) { return std::string(info.param.name); });

// UDP and TCP probes: reached by what the destination answers, from whatever address (one behind
// a NAT may answer from its own); every other rule as for ICMP. The port unreachable that
// reaches a UDP or TCP probe is an ICMP trace's unreachable.
struct MethodScenario {
    const char* name;
    // Method and port together. The port shows up in the header and the report for UDP and TCP,
    // and in neither for ICMP.
    trace::Probing probing;
    Path path;
    std::string report;  // after the header
    TraceEnd end;
};
void PrintTo(const MethodScenario& c, std::ostream* os) { *os << c.name; }

class MethodScenarioTest : public TraceDriverTest,
                           public ::testing::WithParamInterface<MethodScenario> {};

TEST_P(MethodScenarioTest, ReportAndEnd) {
    const MethodScenario& s = GetParam();
    // Has to come before TraceRT. The driver hands the setting to the echo service at once, which
    // is why the next line can check it before any probe has gone out.
    driver.setProbing(s.probing);
    EXPECT_EQ(echo.probing, s.probing);
    echo.path = s.path;

    EXPECT_EQ(driver.TraceRT(), s.end);

    const bool icmp = s.probing.method == probe::ProbeMethod::Icmp;
    // The header names the method and port unless the trace uses ICMP. With kUdp it reads "Tracing
    // Route to example.test with UDP to port 33434:", with kTcp "... with TCP SYN to port 443:",
    // and with ICMP it is the same as kHeader.
    const std::string how = s.probing.method == probe::ProbeMethod::Udp ? " with UDP to port "
                            : icmp                                      ? ""
                                                                        : " with TCP SYN to port ";
    const std::string header = "Tracing Route to example.test" +
                               (icmp ? "" : how + std::to_string(s.probing.port)) + ":\r\n\r\n";
    EXPECT_EQ(fields.t4, header + s.report);
    EXPECT_EQ(trace::reportText(driver.report()), shown());
    EXPECT_EQ(driver.report().probe.method, probe::methodWord(s.probing.method));
    // The report leaves the port empty for ICMP instead of storing a number, so a reader of the
    // report can tell that no port applied.
    EXPECT_EQ(driver.report().probe.port, icmp ? std::nullopt : std::optional<int>(s.probing.port));
    EXPECT_TRUE(messages.messages.empty());
}

using K = trace::AnswerKind;
const trace::Probing kUdp{probe::ProbeMethod::Udp, 33434};
const trace::Probing kTcp{probe::ProbeMethod::Tcp, 443};
// Stops right after the tab so that each case can append the address that answered at TTL 2. It
// fits only paths whose first router answers in under 10 ms and whose second answer takes 20 ms.
const std::string kTwoHops =
    "Hop #\t1\t<10 ms\t10.0.0.1\r\n"
    "Hop #\t2\t20 ms\t";

INSTANTIATE_TEST_SUITE_P(
    Methods, MethodScenarioTest,
    ::testing::Values(
        MethodScenario{"UdpPortUnreachableReaches",
                       kUdp,
                       {{1, {router("10.0.0.1", 1)}},
                        {2, {test::answerOf(K::PortUnreachable, "192.0.2.9", 20)}}},
                       kTwoHops + "192.0.2.9\r\n" + kComplete,
                       TraceEnd::Completed},
        MethodScenario{
            "UdpReplyReaches",
            kUdp,
            {{1, {router("10.0.0.1", 1)}}, {2, {test::answerOf(K::UdpReply, "192.0.2.9", 20)}}},
            kTwoHops + "192.0.2.9\r\n" + kComplete,
            TraceEnd::Completed},
        MethodScenario{
            "TcpSynAckReaches",
            kTcp,
            {{1, {router("10.0.0.1", 1)}}, {2, {test::answerOf(K::SynAck, "192.0.2.9", 20)}}},
            kTwoHops + "192.0.2.9\r\n" + kComplete,
            TraceEnd::Completed},
        // Not the address in Text1: a load balancer's, or a NAT's that answers for the target.
        MethodScenario{
            "TcpResetFromAnotherAddressReaches",
            kTcp,
            {{1, {router("10.0.0.1", 1)}}, {2, {test::answerOf(K::Reset, "198.51.100.7", 20)}}},
            kTwoHops + "198.51.100.7\r\n" + kComplete,
            TraceEnd::Completed},
        MethodScenario{"TcpPortUnreachableReaches",
                       kTcp,
                       {{1, {router("10.0.0.1", 1)}},
                        {2, {test::answerOf(K::PortUnreachable, "192.0.2.9", 20)}}},
                       kTwoHops + "192.0.2.9\r\n" + kComplete,
                       TraceEnd::Completed},
        MethodScenario{"UdpTimeExceededFromTheTargetsAddressIsAHop",
                       kUdp,
                       {{1, {router("10.0.0.1", 1)}},
                        {2, {router("192.0.2.9", 20)}},
                        {3, {test::answerOf(K::PortUnreachable, "192.0.2.9", 30)}}},
                       kTwoHops + "192.0.2.9\r\nHop #\t3\t30 ms\t192.0.2.9\r\n" + kComplete,
                       TraceEnd::Completed},
        MethodScenario{"UdpHostUnreachableEndsAsUnreachable",
                       kUdp,
                       {{1, {router("10.0.0.1", 1)}}, {2, {unreachable("10.0.0.2", 20)}}},
                       kTwoHops + "10.0.0.2\r\n\r\nDestination unreachable.",
                       TraceEnd::Unreachable},
        MethodScenario{"TcpParameterProblemNamesTheSyn",
                       kTcp,
                       {{1, {router("10.0.0.1", 1)}}, {2, {parameterProblem("10.0.0.2", 20)}}},
                       kTwoHops + "10.0.0.2\r\n\r\nParameter problem: a node could not process the "
                                  "TCP SYN probe's header.",
                       TraceEnd::ParameterProblem},
        MethodScenario{"IcmpPortUnreachableStaysUnreachable",
                       {},
                       {{1, {router("10.0.0.1", 1)}},
                        {2, {test::answerOf(K::PortUnreachable, "192.0.2.9", 20)}}},
                       kTwoHops + "192.0.2.9\r\n\r\nDestination unreachable.",
                       TraceEnd::Unreachable}),
    [](const auto& info) { return std::string(info.param.name); });

// The size depends on the method, and it is worked out anew for each trace: after a TCP run that
// reports 0, the same driver reports 32 for UDP. How the two traces end is not checked, since the
// size does not depend on it.
TEST_F(TraceDriverTest, TcpReportsNoDataSize) {
    driver.setProbing(kTcp);
    echo.path = {{1, {test::answerOf(K::SynAck, "192.0.2.9")}}};
    driver.TraceRT();
    EXPECT_EQ(driver.report().probe.size, 0);
    driver.setProbing(kUdp);
    driver.TraceRT();
    EXPECT_EQ(driver.report().probe.size, 32);
}

TEST_F(TraceDriverTest, TwoHundredFiftyFiveHopsWithoutTheTarget) {
    std::string lines;
    for (int ttl = 1; ttl <= 255; ++ttl) {
        const std::string from = "10.0." + std::to_string(ttl / 100) + "." + std::to_string(ttl);
        echo.path[ttl] = {router(from, 20)};
        lines += "Hop #\t" + std::to_string(ttl) + "\t20 ms\t" + from + "\r\n";
    }
    EXPECT_EQ(driver.TraceRT(), TraceEnd::TtlExhausted);
    EXPECT_EQ(fields.list1, ttls(1, 255));
    // Running out of TTLs adds no closing line: the text ends with the last hop, unlike a
    // completed or stopped trace. The reason is found in the report's end kind alone.
    EXPECT_EQ(fields.t4, kHeader + lines);
    EXPECT_EQ(driver.report().end.kind, EndKind::TtlLimit);
    EXPECT_EQ(trace::reportText(driver.report()), shown());
    EXPECT_EQ(log.back(), "sockets release");
}

struct ServiceFailure {
    const char* name;
    // The TTL at which the failure strikes. TTLs start at 1, so 0 switches this failure off and
    // leaves unsentAt to decide, and the other way round.
    int loseAt;
    int unsentAt;
    TraceEnd end;
    EndKind kind;
    // Text of the message box, which the report must also carry as its reason. The window text
    // does not mention it, so without the reason a saved report could not explain why the trace
    // broke off.
    std::string box;
};
void PrintTo(const ServiceFailure& c, std::ostream* os) { *os << c.name; }

class TraceServiceFailure : public TraceDriverTest,
                            public ::testing::WithParamInterface<ServiceFailure> {};

// Without these every later probe would fail at once and the report fill with silent hops.
TEST_P(TraceServiceFailure, EndsTheTraceWithABox) {
    const ServiceFailure& c = GetParam();
    // Only TTL 1 is answered, and both cases fail at TTL 2. The trace has then recorded a hop,
    // which is why its end is a failure and not a trace that never started.
    echo.path = {{1, {router("10.0.0.1")}}};
    echo.loseAtTtl = c.loseAt;
    echo.unsentAtTtl = c.unsentAt;

    EXPECT_EQ(driver.TraceRT(), c.end);

    EXPECT_EQ(fields.t4, kHeader + "Hop #\t1\t<10 ms\t10.0.0.1\r\n");
    // List1 already shows TTL 2 although the text has no line for it: the TTL is listed for the
    // attempt, while a hop line needs an outcome. The failed TTL must not be reported as a
    // timeout.
    EXPECT_EQ(fields.list1, ttls(1, 2));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, c.box);
    EXPECT_EQ(messages.messages[0].title, "Tarvic TraceRT Demo");
    EXPECT_EQ(log.back(), "sockets release");
    EXPECT_EQ(trace::reportText(driver.report()), shown());
    EXPECT_EQ(driver.report().end.kind, c.kind);
    EXPECT_EQ(driver.report().end.reason, c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Trace, TraceServiceFailure,
    ::testing::Values(ServiceFailure{"HelperLost", 2, 0, TraceEnd::ServiceLost, EndKind::Failed,
                                     "The ICMP helper stopped answering, so the trace has ended."},
                      ServiceFailure{"RequestUnsendable", 0, 2, TraceEnd::Unsendable,
                                     EndKind::Failed,
                                     "Unable to send the echo request: Network is unreachable"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no path at all each TTL uses up its three attempts, so List1 grows to 3 * 255 = 765
// entries. A lost TTL or a miscounted silence changes that number.
TEST_F(TraceDriverTest, EveryTtlSilentEndsAfterTtl255) {
    EXPECT_EQ(driver.TraceRT(), TraceEnd::TtlExhausted);
    EXPECT_EQ(fields.list1.size(), 3u * 255);
    EXPECT_EQ(fields.list1.back(), "255");
    EXPECT_TRUE(fields.t4.ends_with("Hop #\t255\t*\tRequest timed out.\r\n"));
}

// Failures before the first probe: one box each, and the sockets released once started.
struct StartFailure {
    const char* name;
    // Breaks one thing in the fixture. It runs after the test has filled the fields with old
    // values, so a case can still replace the host.
    std::function<void(TraceDriverTest&)> arrange;
    std::string message;
    // The complete call log, compared entry by entry, so an extra call fails the test as surely as
    // a missing one.
    test::Log log;
    TraceEnd end;
};
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class TraceStartFailure : public TraceDriverTest,
                          public ::testing::WithParamInterface<StartFailure> {};

TEST_P(TraceStartFailure, ShowsItsBoxAndProbesNothing) {
    const StartFailure& f = GetParam();
    // Leftovers of an earlier trace. They must be gone even though this one never probes, or the
    // window would show an old address and report next to a new failure.
    fields.t1 = "old address";
    fields.t2 = "7";
    fields.t4 = "old report";
    fields.list1 = {"9"};
    f.arrange(*this);

    EXPECT_EQ(driver.TraceRT(), f.end);

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, f.message);
    EXPECT_EQ(messages.messages[0].title, "Tarvic TraceRT Demo");
    EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::None);
    EXPECT_EQ(log, f.log);
    EXPECT_TRUE(echo.sent.empty());
    EXPECT_EQ(fields.t1, "");
    EXPECT_EQ(fields.t2, "1");
    EXPECT_EQ(fields.t4, "");
    EXPECT_TRUE(fields.list1.empty());
    EXPECT_FALSE(driver.running());
    const trace::TraceReport& report = driver.report();
    EXPECT_EQ(report.end.kind, EndKind::NotStarted);
    std::string reason = f.message;
    // The report keeps plain line feeds. For the handle failure the box has "\r\n\r\n" between its
    // two sentences and the reason has "\n\n".
    std::erase(reason, '\r');
    EXPECT_EQ(report.end.reason, reason);
    EXPECT_EQ(report.rounds, 0);
    // A trace that fails this early has not written its header, so both the field and the rendered
    // report are empty.
    EXPECT_EQ(trace::reportText(report), "");
}

// Each log shows how far the start got, and cleanup undoes only what succeeded. Sockets that did
// not start are not released, a failed lookup releases them without touching the echo service, and
// an echo service that did not open is not closed.
INSTANTIATE_TEST_SUITE_P(
    Trace, TraceStartFailure,
    ::testing::Values(
        StartFailure{"SocketsDoNotStart",
                     [](TraceDriverTest& t) { t.sockets.startOk = false; },
                     "Unable to initialize the Windows Sockets",
                     {"sockets start"},
                     TraceEnd::SocketsFailed},
        StartFailure{"HostDoesNotResolve",
                     [](TraceDriverTest& t) { t.fields.host = "nowhere.invalid"; },
                     "Unable to resolve the host name",
                     {"sockets start", "resolve 'nowhere.invalid'", "sockets release"},
                     TraceEnd::Unresolved},
        StartFailure{"HandleDoesNotOpen",
                     [](TraceDriverTest& t) { t.echo.openOk = false; },
                     "Unable to Open an Icmp File Handle\r\n\r\nPing sockets are not permitted.",
                     {"sockets start", "resolve 'example.test'", "echo open", "sockets release"},
                     TraceEnd::HandleFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceDriverTest, HostTextGoesToTheLookupAndHeaderAsTyped) {
    fields.host = " example.test ";
    // The resolver knows the name with its blanks and no other, so a driver that trimmed the text
    // would fail the lookup. The header keeps them too, hence the two spaces after "to" and the
    // one before the colon.
    resolver.hosts = {{" example.test ", "192.0.2.9"}};
    echo.path = {{1, {echoFrom("192.0.2.9")}}};

    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    EXPECT_EQ(log[1], "resolve ' example.test '");
    EXPECT_TRUE(fields.t4.starts_with("Tracing Route to  example.test :\r\n\r\n"));
    EXPECT_EQ(echo.sent[0].destination, *core::parseIpAddress("192.0.2.9"));
    EXPECT_EQ(echo.sent[0].timeout, std::chrono::milliseconds(2400));
}

// The same rules over IPv6: the address shown in its one RFC 5952 form, in Text1 and in the
// report, where the completion test finds it.
TEST_F(TraceDriverTest, Ipv6HostIsTracedLikeAnIpv4One) {
    fields.host = "six.test";
    // Written with capitals and spelled-out zeros on purpose. It must come out as 2001:db8::9,
    // because the echo reply is scripted from that form and Text1 is compared with it.
    resolver.hosts = {{"six.test", "2001:DB8:0:0::9"}};
    echo.path = {{1, {router("2001:db8:1::2", 1)}},
                 {2, {silent(), silent(), silent()}},
                 {3, {echoFrom("2001:db8::9", 30)}}};

    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    EXPECT_EQ(fields.t1, "2001:db8::9");
    EXPECT_EQ(fields.t4,
              "Tracing Route to six.test:\r\n\r\n"
              "Hop #\t1\t<10 ms\t2001:db8:1::2\r\n"
              "Hop #\t2\t*\tRequest timed out.\r\n"
              "Hop #\t3\t30 ms\t2001:db8::9\r\n" +
                  kComplete);
    EXPECT_EQ(fields.list1, (std::vector<std::string>{"1", "2", "2", "2", "3"}));
    EXPECT_EQ(echo.sent[0].destination, *core::parseIpAddress("2001:db8::9"));
}

TEST_F(TraceDriverTest, PacketDataIsTheLetterATimesTheNormalisedSize) {
    // The size is rounded and limited, but the field changes only when its text cannot stand:
    // "100.7" stays as typed and sends 101 bytes, "500" is replaced by the limit 128, and "abc"
    // falls back to 32.
    const struct {
        std::string typed, shown;
        std::size_t bytes;
    } cases[] = {{"32", "32", 32}, {"100.7", "100.7", 101}, {"500", "128", 128}, {"abc", "32", 32}};
    for (const auto& c : cases) {
        fields.t3 = c.typed;
        // The cases share one fixture, so probes recorded by the case before would otherwise be
        // counted in the size check below.
        echo.sent.clear();
        echo.path = {{1, {router("10.0.0.1")}}, {2, {echoFrom("192.0.2.9")}}};
        driver.TraceRT();
        EXPECT_EQ(fields.t3, c.shown) << c.typed;
        ASSERT_EQ(echo.sent.size(), 2u);
        for (const auto& probe : echo.sent) EXPECT_EQ(probe.data, std::string(c.bytes, 'a'));
    }
}

TEST_F(TraceDriverTest, CompletionTestReadsText1AfterEveryAttempt) {
    echo.path = {
        {1, {router("10.0.0.1")}}, {2, {echoFrom("192.0.2.9")}}, {3, {echoFrom("192.0.2.9")}}};
    // The user mistypes Text1 while the trace runs, and puts it right a hop later.
    fields.onYield = [&] {
        // Spoils the address during attempt 1, so the target's reply at TTL 2 no longer matches
        // and counts as an ordinary hop. The next line restores it during attempt 3, and that
        // attempt completes. Had the driver kept its own copy of the address, the trace would have
        // ended at TTL 2.
        if (fields.list1.size() == 1) fields.t1 = "192.0.2.99";
        if (fields.list1.size() == 3) fields.t1 = "192.0.2.9";
    };
    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    EXPECT_EQ(fields.list1, ttls(1, 3));
    EXPECT_TRUE(fields.t4.ends_with("Hop #\t3\t<10 ms\t192.0.2.9\r\n" + kComplete));
}

TEST_F(TraceDriverTest, UserTextInTheReportStaysInFrontOfNewLines) {
    echo.path = {{1, {router("10.0.0.1")}}, {2, {echoFrom("192.0.2.9")}}};
    fields.onYield = [&] {
        // The yield comes after the hop line is written, so the typed text lands behind hop 1. The
        // driver then appends to what the field holds now and adds no line break, so hop 2 follows
        // on the same line. Rewriting the field from the report would erase the user's text.
        if (fields.list1.size() == 1) fields.t4 += "typed by the user";
    };
    driver.TraceRT();
    EXPECT_EQ(fields.t4, kHeader + "Hop #\t1\t<10 ms\t10.0.0.1\r\ntyped by the user" +
                             "Hop #\t2\t<10 ms\t192.0.2.9\r\n" + kComplete);
}

TEST_F(TraceDriverTest, SecondTraceStartsFromNothing) {
    echo.path = {{1, {echoFrom("192.0.2.9")}}};
    ASSERT_EQ(driver.TraceRT(), TraceEnd::Completed);
    // Something the next trace has to overwrite; Text2 must be back at "1" when it ends.
    fields.t2 = "changed";

    // Had the first trace's last reply or silence count survived, hop 1 would complete at once.
    echo.path = {{1, {silent(), silent(), silent()}}, {2, {echoFrom("192.0.2.9", 11)}}};
    // Leaves only the second trace in the log, so the comparison below shows that it starts the
    // sockets, looks up the host and opens the echo service again instead of reusing what the
    // first one had.
    log.clear();
    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    EXPECT_EQ(fields.list1, (std::vector<std::string>{"1", "1", "1", "2"}));
    EXPECT_EQ(fields.t4, kHeader + "Hop #\t1\t*\tRequest timed out.\r\n" +
                             "Hop #\t2\t11 ms\t192.0.2.9\r\n" + kComplete);
    EXPECT_EQ(fields.t2, "1");
    EXPECT_EQ(log, (test::Log{"sockets start", "resolve 'example.test'", "echo open", "echo close",
                              "sockets release"}));
}

TEST_F(TraceDriverTest, ReleaseFailureAtTheEndShowsTheWarning) {
    // The release is the last step, so its failure cannot change the result: the trace still
    // counts as completed and the user gets a warning. This box has the warning icon, while boxes
    // for a failed start have none.
    sockets.releaseOk = false;
    echo.path = {{1, {echoFrom("192.0.2.9")}}};
    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Windows Sockets error occurred during Cleanup.");
    EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);
}

// Stop from the places where the window's event loop runs during a trace. After it the driver
// may only close the echo service, release the sockets and say in the report that it stopped.
struct StopCase {
    const char* name;
    // Plants the given stop callback in one of the fakes, which calls it from inside the running
    // trace. That is how a click on Stop arrives while TraceRT is still on the stack.
    std::function<void(TraceDriverTest&, std::function<void()> stop)> arrange;
    std::vector<std::string> list1;
    std::string report;
    test::Log log;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TraceStop : public TraceDriverTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TraceStop, EndsAtOnceAndOnlyCleansUp) {
    const StopCase& c = GetParam();
    echo.path = {
        {1, {router("10.0.0.1")}}, {2, {router("10.0.0.2")}}, {3, {echoFrom("192.0.2.9")}}};
    // stop() only asks for the end; TraceRT notices it and returns Stopped. Freezing the fields
    // straight afterwards makes the fake count each later access, so a driver that goes on using
    // the window is caught.
    c.arrange(*this, [this] {
        EXPECT_TRUE(driver.running());
        driver.stop();
        fields.frozen = true;
    });

    EXPECT_EQ(driver.TraceRT(), TraceEnd::Stopped);

    EXPECT_FALSE(driver.running());
    // The single access allowed is the one that adds the stop line to the report. A further hop
    // line or List1 entry would raise the count.
    EXPECT_EQ(fields.touchedWhileFrozen, 1);
    EXPECT_EQ(fields.list1, c.list1);
    EXPECT_EQ(fields.t4, c.report);
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(driver.report().end.kind, EndKind::Stopped);
    EXPECT_EQ(trace::reportText(driver.report()), shown());
}

// The order for a stop once the echo service is open: the cancel ends the pending wait, and only
// then are the service closed and the sockets released.
const test::Log kStoppedWhileProbing{"sockets start", "resolve 'example.test'",
                                     "echo open",     "echo cancel",
                                     "echo close",    "sockets release"};

INSTANTIATE_TEST_SUITE_P(
    Trace, TraceStop,
    ::testing::Values(StopCase{"InsideSendEcho",
                               [](TraceDriverTest& t, auto stop) {
                                   // Waits for TTL 2 so that hop 1 is already in the report and
                                   // must survive the stop. TTL 2 is in List1 but gets no line, as
                                   // its attempt was cut short.
                                   t.echo.duringSend = [stop](int ttl) {
                                       if (ttl == 2) stop();
                                   };
                               },
                               {"1", "2"},
                               kHeader + "Hop #\t1\t<10 ms\t10.0.0.1\r\n" + kStopped,
                               kStoppedWhileProbing},
                      StopCase{"InsideSendEchoAsItsAnswerArrives",
                               [](TraceDriverTest& t, auto stop) {
                                   // The echo service delivers its answer despite the cancel. The
                                   // driver has to drop it: the expected text is the same as when
                                   // the cancel worked, with no line for hop 2.
                                   t.echo.ignoresCancel = true;
                                   t.echo.duringSend = [stop](int ttl) {
                                       if (ttl == 2) stop();
                                   };
                               },
                               {"1", "2"},
                               kHeader + "Hop #\t1\t<10 ms\t10.0.0.1\r\n" + kStopped,
                               kStoppedWhileProbing},
                      StopCase{"InsideYield",
                               [](TraceDriverTest& t, auto stop) {
                                   t.fields.onYield = [&t, stop] {
                                       // By the time of this yield hop 2 has been written, so here
                                       // its line stays in the report, unlike in the two cases
                                       // above.
                                       if (t.fields.list1.size() == 2) stop();
                                   };
                               },
                               {"1", "2"},
                               kHeader +
                                   "Hop #\t1\t<10 ms\t10.0.0.1\r\nHop #\t2\t<10 ms\t10.0.0.2\r\n" +
                                   kStopped,
                               kStoppedWhileProbing},
                      StopCase{"WhileTheHostResolves",
                               [](TraceDriverTest& t, auto stop) {
                                   // With no known host and an answer a minute away, the lookup is
                                   // still pending when the waiter runs the stop. It must be
                                   // cancelled and the echo service never opened. No header exists
                                   // yet, so the stop line stands alone, without a break before
                                   // it.
                                   t.resolver.hosts.clear();
                                   t.resolver.unanswered = std::chrono::minutes(1);
                                   t.lookupWaiter.duringWait = stop;
                               },
                               {},
                               "Trace stopped.",
                               {"sockets start", "resolve 'example.test'", "resolve cancelled",
                                "sockets release"}},
                      StopCase{"WhileTheHelperStarts",
                               [](TraceDriverTest& t, auto stop) { t.echo.duringOpen = stop; },
                               {},
                               "Trace stopped.",
                               {"sockets start", "resolve 'example.test'", "echo open",
                                "echo cancel", "echo close", "sockets release"}},
                      StopCase{"WhileTheHelperFailsToStart",
                               [](TraceDriverTest& t, auto stop) {
                                   // The stop and the failure to open come together, and the stop
                                   // wins: the trace ends as stopped and shows no box. The log has
                                   // a cancel but no close, because the service never opened.
                                   t.echo.openOk = false;
                                   t.echo.duringOpen = stop;
                               },
                               {},
                               "Trace stopped.",
                               {"sockets start", "resolve 'example.test'", "echo open",
                                "echo cancel", "sockets release"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the trace found, as its documents give it: each TTL's attempts that went out, the answer
// to the microsecond, the target and the probe, and when it ran.
TEST_F(TraceDriverTest, ReportRecordsTheTrace) {
    fields.t3 = "64";
    echo.path = {{1, {router("10.0.0.1", 3)}},
                 {2, {silent(), silent(), router("10.0.0.2", 12)}},
                 {3, {silent(), silent(), silent()}},
                 {4, {echoFrom("192.0.2.9", 30)}}};
    // Taken before the trace so that the checks below can enclose its start and end between two
    // readings of the same clock.
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(driver.TraceRT(), TraceEnd::Completed);
    const trace::TraceReport& r = driver.report();

    EXPECT_EQ(r.source, trace::ReportSource::Trace);
    EXPECT_EQ(r.target.input, "example.test");
    EXPECT_EQ(r.target.address, core::parseIpAddress("192.0.2.9"));
    EXPECT_EQ(r.probe.method, "icmp");
    EXPECT_EQ(r.probe.size, 64);
    EXPECT_FALSE(r.probe.port);
    EXPECT_LE(before, r.started);
    EXPECT_LE(r.started, r.ended);
    EXPECT_LE(r.ended, std::chrono::system_clock::now());
    EXPECT_EQ(r.end.kind, EndKind::Reached);
    EXPECT_EQ(r.end.reason, "");
    // One run counts as one round however many attempts its hops needed; a trace that fails before
    // probing reports 0.
    EXPECT_EQ(r.rounds, 1);
    // Silent attempts count as sent. TTL 2 is answered on its third try, so it has 3 sent and 1
    // received; TTL 3 is never answered and has 3 sent and 0 received, with a null address to mark
    // that there is no host to compare.
    const struct {
        std::uint32_t sent, received;
        const char* from;
        std::chrono::microseconds rtt;
    } hops[] = {{1, 1, "10.0.0.1", std::chrono::milliseconds(3)},
                {3, 1, "10.0.0.2", std::chrono::milliseconds(12)},
                {3, 0, nullptr, {}},
                {1, 1, "192.0.2.9", std::chrono::milliseconds(30)}};
    ASSERT_EQ(r.hops.size(), std::size(hops));
    for (std::size_t i = 0; i < r.hops.size(); ++i) {
        // A silent hop keeps its place in the list, so entry i belongs to TTL i + 1 throughout.
        EXPECT_EQ(r.hops[i].ttl, static_cast<int>(i + 1));
        EXPECT_EQ(r.hops[i].sent, hops[i].sent) << "TTL " << i + 1;
        EXPECT_EQ(r.hops[i].received(), hops[i].received) << "TTL " << i + 1;
        if (!hops[i].from) continue;
        // Three attempts answered by one router make one host, not three. It is an ASSERT because
        // the next lines read hosts[0].
        ASSERT_EQ(r.hops[i].hosts.size(), 1u);
        EXPECT_EQ(r.hops[i].hosts[0].address, core::parseIpAddress(hops[i].from));
        EXPECT_EQ(r.hops[i].hosts[0].roundTrips.last(), hops[i].rtt);
    }
    EXPECT_EQ(trace::reportText(r), shown());

    // The next trace starts a report of its own.
    fields.host = "nowhere.invalid";
    // This trace fails at the lookup, yet its report already names the new host. The hops of the
    // trace before must not show through.
    driver.TraceRT();
    EXPECT_EQ(driver.report().target.input, "nowhere.invalid");
    EXPECT_TRUE(driver.report().hops.empty());
}

// A first probe that cannot leave ends a trace that never started, after the report's header.
TEST_F(TraceDriverTest, FirstProbeUnsendableIsNoStart) {
    // Failing at TTL 1 differs from failing at TTL 2: no hop has been recorded, so the end is
    // NotStarted and not Failed. The header was written before the probe and stays, which sets
    // this case apart from the other failed starts.
    echo.unsentAtTtl = 1;
    EXPECT_EQ(driver.TraceRT(), TraceEnd::Unsendable);
    const trace::TraceReport& r = driver.report();
    EXPECT_EQ(r.end.kind, EndKind::NotStarted);
    EXPECT_EQ(r.end.reason, "Unable to send the echo request: Network is unreachable");
    EXPECT_TRUE(r.hops.empty());
    EXPECT_EQ(trace::reportText(r), shown());
    EXPECT_EQ(shown(), "Tracing Route to example.test:\n\n");
}

TEST_F(TraceDriverTest, MaxTtlIsTheLastProbed) {
    // A second driver over the same fakes, with 2 as its highest TTL; the fixture's own driver
    // stays idle. The target sits at TTL 3, so probing one step too far would complete the trace
    // and fail the test.
    trace::TraceDriver limited{fields, {sockets, resolver, lookupWaiter, echo, messages}, 2};
    echo.path = {
        {1, {router("10.0.0.1")}}, {2, {router("10.0.0.2")}}, {3, {echoFrom("192.0.2.9")}}};
    EXPECT_EQ(limited.TraceRT(), TraceEnd::TtlExhausted);
    EXPECT_EQ(fields.list1, ttls(1, 2));
    EXPECT_EQ(limited.report().end.kind, EndKind::TtlLimit);
    EXPECT_EQ(trace::reportText(limited.report()), shown());
}

TEST_F(TraceDriverTest, StopWhenIdleDoesNotAffectTheNextTrace) {
    // With no trace running there is nothing to cancel, and the request must not be remembered. If
    // it were, the next trace would end as stopped, or a cancel would appear in the log.
    driver.stop();
    echo.path = {{1, {echoFrom("192.0.2.9")}}};
    EXPECT_EQ(driver.TraceRT(), TraceEnd::Completed);
    EXPECT_EQ(std::count(log.begin(), log.end(), "echo cancel"), 0);
}

}  // namespace

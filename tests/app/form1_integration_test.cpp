// The route trace from the main window, with the real ICMP helper inside a chain of network
// namespaces of either family, through a raw socket and through a ping socket, checked against
// traceroute; and which family a typed host is traced over, by a whole program in a namespace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "accounts/local_sources.h"
#include "app/form1.h"
#include "connection/kernel_connected_state.h"
#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "core/threaded_name_lookups.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "tests/net/netns_chain.h"
#include "tests/net/process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scripted_echo_sender.h"
#include "trace/probe_echo_service.h"
#include "ui/event_loop_waiter.h"
#include "ui/message_box.h"
#include "ui/ui_thread.h"

namespace {

using testnet::ChainOptions;
using testnet::NetnsChain;

// The answering address of every hop line of the report, in order; "*" for a timed-out hop.
std::vector<std::string> reportedHops(const QString& report) {
    std::vector<std::string> hops;
    for (const QString& line : report.split('\n')) {
        const QStringList columns = line.split('\t');
        if (columns.size() != 4 || columns[0] != "Hop #") continue;
        hops.push_back(columns[3] == "Request timed out." ? "*" : columns[3].toStdString());
    }
    return hops;
}

// The parameter, "raw" or "ping", picks the helper's kind of socket through its --socket argument.
// A test builds its own chain, calls trace(), and then checks report, text1 and list1, which
// trace() copies out of the window.
class TraceThroughNamespaces : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test's body from running, though TearDown() still runs. The
        // application object below has to exist before trace() creates widgets.
        if (const std::string why = NetnsChain::unavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        test::qtApp();
        ui::setMessageSink(&messages);
    }
    // The sink points at a member of this fixture, so it is taken away before the fixture is
    // destroyed.
    void TearDown() override { ui::setMessageSink(nullptr); }

    // Traces host (the chain's target when empty) from a main window whose helper runs in the
    // client namespace.
    void trace(NetnsChain& chain, const std::string& host = "") {
        // Linux lets a process open an ICMP datagram socket if one of its groups lies in this
        // range, which each network namespace has for itself. The setting governs ICMPv6 ping
        // sockets too, so the IPv6 tests need it as well.
        if (GetParam() == "ping")
            chain.setSysctl(chain.clientNamespace(), "net.ipv4.ping_group_range", "0 2147483647");
        // Just the helper runs behind this prefix. The window and its resolver stay in the test's
        // own namespace, so the hosts given to trace() are literal addresses, which need no hosts
        // file or DNS server of the chain.
        auto argv = chain.clientExecPrefix();
        argv.insert(argv.end(), {OSTRELLE_PROBE_PATH, "--socket=" + GetParam()});
        ui::EventLoopWaiter waiter;
        trace::ProbeEchoService echo(argv, waiter);
        core::NullSocketLibrary sockets;
        core::SystemHostResolver resolver;
        dns::SystemMxSources dnsSources;
        dns::MxQueryContext mxQuery(dnsSources.platform(sockets, resolver));
        accounts::LocalSources accountSources;
        connection::KernelConnectedState connectedState;
        core::ThreadedNameLookups names(std::make_shared<core::SystemReverseResolver>(),
                                        ui::postToUiThread);
        test::ScriptedEchoSender monitorEcho;
        // The services are locals declared before the form, so they are destroyed after it.
        Form1 form(AppServices{sockets, resolver, echo, mxQuery, connectedState,
                               accountSources.services(), names, monitorEcho, names});
        form.show();
        form.findChild<QComboBox*>("Combo1")->setCurrentText(
            QString::fromStdString(host.empty() ? chain.targetAddress() : host));
        // The results are read right after this call, so the test relies on the click returning
        // once the trace has ended.
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        // The form goes when this function returns, so what the tests check is copied into
        // members.
        report = form.findChild<QPlainTextEdit*>("Text4")->toPlainText();
        text1 = form.findChild<QLineEdit*>("Text1")->text().toStdString();
        const QListWidget* list = form.findChild<QListWidget*>("List1");
        // A test may trace more than once, and list1 must hold the last trace's entries alone.
        list1.clear();
        for (int i = 0; i < list->count(); ++i) list1.push_back(list->item(i)->text().toInt());
    }

    // The report lists every router and then the target, as traceroute does, and completes.
    void expectEveryHopLikeTraceroute(const NetnsChain& chain) {
        // The report is checked twice: against the addresses the chain was built with, and against
        // what traceroute finds on the same chain. The second check also covers how the hops
        // really answer.
        std::vector<std::string> expected = chain.routerAddresses();
        expected.push_back(chain.targetAddress());
        EXPECT_EQ(reportedHops(report), expected) << report.toStdString();
        std::string output;
        const auto traced = chain.tracerouteHops(&output);
        // A failed ASSERT leaves this helper but not the test that called it, whose own checks
        // after the call still run.
        ASSERT_TRUE(traced) << "traceroute is not installed";
        EXPECT_EQ(reportedHops(report), *traced) << output;
        EXPECT_TRUE(report.endsWith("\n\nTrace Route Complete")) << report.toStdString();
        EXPECT_TRUE(messages.messages.empty());
    }

    test::MessageRecorder messages;
    QString report;
    std::string text1;
    std::vector<int> list1;
};

TEST_P(TraceThroughNamespaces, ListsEveryRouterAndCompletesLikeTraceroute) {
    NetnsChain chain;
    trace(chain);

    expectEveryHopLikeTraceroute(chain);
    // The default chain has four routers, so the target answers the fifth probe; each hop took one
    // probe and has one entry.
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_P(TraceThroughNamespaces, SilentRouterTimesOutAndTheTraceGoesOn) {
    NetnsChain chain(ChainOptions{.silentRouter = 2});
    // The second router sends no answer, so the trace has to give up on that hop by itself and go
    // on to the third.
    trace(chain);

    const auto& routers = chain.routerAddresses();
    EXPECT_EQ(reportedHops(report), (std::vector<std::string>{routers[0], "*", routers[2],
                                                              routers[3], chain.targetAddress()}))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Hop #\t2\t*\tRequest timed out.\n"));
    EXPECT_TRUE(report.endsWith("Trace Route Complete"));
    // List1 gets an entry for each probe, the report a line for each hop. Hop 2 is tried three
    // times before it counts as timed out, so 2 stands here three times but has a single "*" line
    // in the report.
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 2, 2, 3, 4, 5}));
}

TEST_P(TraceThroughNamespaces, UnreachableRouteEndsTheTrace) {
    NetnsChain chain(ChainOptions{.unreachableAt = 3});
    trace(chain);

    const auto& routers = chain.routerAddresses();
    // The third router is the one that reports the destination unreachable. It still gets its hop
    // line, and the closing text follows in place of "Trace Route Complete".
    EXPECT_EQ(reportedHops(report), (std::vector<std::string>{routers[0], routers[1], routers[2]}))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("\nDestination unreachable.")) << report.toStdString();
    EXPECT_FALSE(report.contains("Complete"));
}

TEST_P(TraceThroughNamespaces, NoRouteEndsAtTheFirstProbeWithTheReason) {
    NetnsChain chain(ChainOptions{.routers = 1});
    // Without a default route the client's kernel refuses the send itself, so no packet leaves and
    // the helper has an error to report instead of a timeout.
    ASSERT_EQ(chain.runIn(chain.clientNamespace(), {"ip", "route", "del", "default"}), 0);
    trace(chain);

    EXPECT_TRUE(reportedHops(report).empty()) << report.toStdString();
    // The probe is entered in List1 before it is sent, so the refused one is there although the
    // report has no hop line.
    EXPECT_EQ(list1, std::vector<int>{1});
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Unable to send the echo request: Network is unreachable");
}

// The kernel answers 0.0.0.0 from 127.0.0.1 and no host answers a multicast echo, so neither
// trace could ever complete.
TEST_P(TraceThroughNamespaces, NonUnicastHostEndsAtTheFirstProbeWithTheReason) {
    NetnsChain chain(ChainOptions{.routers = 1});
    const struct {
        const char* host;
        const char* reason;
    } cases[] = {
        {"0", "0.0.0.0 is not a unicast address (0.0.0.0/8 means this network)"},
        {"224.0.0.1", "224.0.0.1 is not a unicast address (224.0.0.0/4 is multicast)"},
    };
    for (const auto& c : cases) {
        // Both cases share the recorder, and each must raise exactly one box of its own.
        messages.messages.clear();
        trace(chain, c.host);
        EXPECT_TRUE(reportedHops(report).empty()) << c.host << ": " << report.toStdString();
        EXPECT_EQ(list1, std::vector<int>{1}) << c.host;
        ASSERT_EQ(messages.messages.size(), 1u) << c.host;
        EXPECT_EQ(messages.messages[0].text,
                  std::string("Unable to send the echo request: ") + c.reason);
    }
}

// Each test of the suite runs once for each value, and the value becomes the end of the test's
// name, as in "/raw" and "/ping".
INSTANTIATE_TEST_SUITE_P(Sockets, TraceThroughNamespaces, ::testing::Values("raw", "ping"),
                         [](const auto& info) { return info.param; });

// The same window over IPv6: six routers and the target in 2001:db8::/32.
class TraceThroughIpv6Namespaces : public TraceThroughNamespaces {};

TEST_P(TraceThroughIpv6Namespaces, ListsEveryRouterAndCompletesLikeTraceroute) {
    NetnsChain chain({.routers = 6, .ipv6 = true});
    // The target is typed in capitals and with a zero group written out. Text1 must show it in its
    // short lower-case form, while the report's heading repeats it as typed.
    trace(chain, "2001:DB8:7:0::2");

    EXPECT_EQ(text1, "2001:db8:7::2");
    EXPECT_TRUE(
        report.startsWith("Tracing Route to 2001:DB8:7:0::2:\n\nHop #\t1\t<10 ms\t2001:db8:1::2\n"))
        << report.toStdString();
    expectEveryHopLikeTraceroute(chain);
    // Six routers and the target make seven hops, with one probe each.
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_P(TraceThroughIpv6Namespaces, SilentRouterTimesOutAfterThreeAttempts) {
    NetnsChain chain({.routers = 6, .silentRouter = 2, .ipv6 = true});
    trace(chain);

    const auto& routers = chain.routerAddresses();
    EXPECT_EQ(reportedHops(report),
              (std::vector<std::string>{routers[0], "*", routers[2], routers[3], routers[4],
                                        routers[5], chain.targetAddress()}))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Hop #\t2\t*\tRequest timed out.\n"));
    EXPECT_TRUE(report.endsWith("Trace Route Complete"));
    // Nine probes for seven hops: the silent second router accounts for the two extra ones.
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 2, 2, 3, 4, 5, 6, 7}));
}

TEST_P(TraceThroughIpv6Namespaces, UnreachableRouteEndsTheTrace) {
    NetnsChain chain({.routers = 6, .unreachableAt = 3, .ipv6 = true});
    trace(chain);

    const auto& routers = chain.routerAddresses();
    EXPECT_EQ(reportedHops(report), (std::vector<std::string>{routers[0], routers[1], routers[2]}))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("\nDestination unreachable.")) << report.toStdString();
    // The list stops at 3: no fourth probe follows the unreachable answer.
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 3}));
}

// An instantiation belongs to one suite name, so the derived suite needs its own. It runs the
// tests written for it, not those of its base class.
INSTANTIATE_TEST_SUITE_P(Sockets, TraceThroughIpv6Namespaces, ::testing::Values("raw", "ping"),
                         [](const auto& info) { return info.param; });

// Which family a typed host is traced over, and what is refused: the whole program (its
// resolver included) runs in the client namespace of an IPv6 chain, whose own hosts file names
// two hosts.
TEST(TraceFamily, FollowsTheTypedHost) {
    if (const std::string why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    NetnsChain chain({.routers = 2, .ipv6 = true});
    const std::string target = chain.targetAddress();
    // both.test has an IPv4 and an IPv6 entry, so it shows which family wins; six.test has just
    // the IPv6 one, so it must be traced over IPv6.
    chain.setHosts(chain.clientNamespace(),
                   "127.0.0.1 localhost\n"
                   "127.0.0.1 both.test\n" +
                       target + " both.test\n" + target + " six.test\n");
    const std::string complete = "Trace Route Complete";
    const std::string unsent = "Unable to send the echo request: ";
    // A row fills either lastLine or box. The text1 of a refused address is still that address,
    // since it was resolved before its probe was refused; the unknown name leaves Text1 empty.
    const struct {
        std::string typed;
        std::string text1;
        std::string lastLine;  // of the report; empty: a message box instead, this one
        std::string box;
    } cases[] = {
        {target, target, complete, ""},
        {"[" + target + "]", target, complete, ""},
        {NetnsChain::kFirstRouterLinkLocal, NetnsChain::kFirstRouterLinkLocal, complete, ""},
        {"six.test", target, complete, ""},
        // IPv4 first: the loopback answers at once.
        {"both.test", "127.0.0.1", complete, ""},
        {"::", "::", "", unsent + ":: is not a unicast address (it is the unspecified address)"},
        {"ff02::1", "ff02::1", "",
         unsent + "ff02::1 is not a unicast address (ff00::/8 is multicast)"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1", "",
         unsent + "::ffff:10.0.0.1 is an IPv4-mapped address (trace 10.0.0.1 instead)"},
        {"nothing.test", "", "", "Unable to resolve the host name"},
    };
    for (const auto& c : cases) {
        auto argv = chain.clientExecPrefix();
        argv.insert(argv.end(), {OSTRELLE_TRACE_RUN, "--probe", OSTRELLE_PROBE_PATH, c.typed});
        std::string output;
        // The program is expected to exit with 0 for refused hosts too, so the cases are told
        // apart by its output.
        ASSERT_EQ(testnet::runCommand(argv, &output), 0) << c.typed << ": " << output;
        EXPECT_NE(output.find("\nText1: " + c.text1 + "\n"), std::string::npos)
            << c.typed << ": " << output;
        if (!c.lastLine.empty()) {
            // Matching up to "\nText1:" makes this the report's last line, not text somewhere
            // inside it.
            EXPECT_NE(output.find(c.lastLine + "\nText1:"), std::string::npos)
                << c.typed << ": " << output;
        }
        if (!c.box.empty()) {
            EXPECT_NE(output.find(": " + c.box + "\n"), std::string::npos)
                << c.typed << ": " << output;
        }
    }
}

// A name whose DNS server never answers, with the resolver told to wait 2 s once: both families
// are asked at once, so the trace says so after one wait, not two, and the window turns its event
// loop all the while. The name ends in a dot, so no search domain adds a wait of its own.
TEST(TraceFamily, UnansweredNameFailsAfterOneResolverWaitWithTheWindowLive) {
    if (const std::string why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    NetnsChain chain({.routers = 1});
    const std::string client = chain.clientNamespace();
    chain.setHosts(client, "127.0.0.1 localhost\n");
    chain.setResolvConf(client, "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
    // Dropped packets keep the resolver waiting. With nothing listening on a port that isn't
    // blocked, the kernel would refuse the query at once and the lookup would fail without its
    // wait.
    for (const char* protocol : {"udp", "tcp"})
        ASSERT_EQ(chain.runIn(client, {"iptables", "-A", "INPUT", "-p", protocol, "--dport", "53",
                                       "-j", "DROP"}),
                  0);
    auto argv = chain.clientExecPrefix();
    argv.insert(argv.end(), {OSTRELLE_TRACE_RUN, "--probe", OSTRELLE_PROBE_PATH, "never.test."});
    std::string output;
    ASSERT_EQ(testnet::runCommand(argv, &output), 0) << output;

    EXPECT_NE(output.find(": Unable to resolve the host name\n"), std::string::npos) << output;
    // Reads the number after "label: "; the 2 skips the colon and the space. A label that isn't in
    // the output gives -1, which fails the lower bounds below.
    const auto figure = [&output](const std::string& label) {
        const auto at = output.find(label + ": ");
        return at == std::string::npos ? -1.0 : std::stod(output.substr(at + label.size() + 2));
    };
    // One wait is 2000 ms. The upper limit leaves room for starting the program but stays below
    // the 4000 ms that two waits in a row would take.
    EXPECT_GT(figure("elapsed_ms"), 1900) << output;
    EXPECT_LT(figure("elapsed_ms"), 3500) << output;
    // This catches a figure that wasn't printed, as its -1 would pass the upper limit. A gap under
    // 1000 ms shows that the event loop wasn't held up for the whole 2 s lookup.
    EXPECT_GE(figure("max_event_gap_ms"), 0) << output;
    EXPECT_LT(figure("max_event_gap_ms"), 1000) << output;
}

}  // namespace

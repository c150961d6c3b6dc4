// The route trace from the main window, with the real ICMP helper inside a chain of network
// namespaces, through a raw socket and through a ping socket, checked against traceroute.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "accounts/local_sources.h"
#include "app/form1.h"
#include "connection/kernel_connected_state.h"
#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "tests/net/netns_chain.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "trace/probe_echo_service.h"
#include "ui/event_loop_waiter.h"
#include "ui/message_box.h"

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

class TraceThroughNamespaces : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (const std::string why = NetnsChain::unavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        test::qtApp();
        ui::setMessageSink(&messages);
    }
    void TearDown() override { ui::setMessageSink(nullptr); }

    // Traces host (the chain's target when empty) from a main window whose helper runs in the
    // client namespace.
    void trace(NetnsChain& chain, const std::string& host = "") {
        if (GetParam() == "ping")
            chain.setSysctl(chain.clientNamespace(), "net.ipv4.ping_group_range", "0 2147483647");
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
        Form1 form(AppServices{sockets, resolver, echo, mxQuery, connectedState,
                               accountSources.services()});
        form.show();
        form.findChild<QComboBox*>("Combo1")->setCurrentText(
            QString::fromStdString(host.empty() ? chain.targetAddress() : host));
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        report = form.findChild<QPlainTextEdit*>("Text4")->toPlainText();
        const QListWidget* list = form.findChild<QListWidget*>("List1");
        list1.clear();
        for (int i = 0; i < list->count(); ++i) list1.push_back(list->item(i)->text().toInt());
    }

    test::MessageRecorder messages;
    QString report;
    std::vector<int> list1;
};

TEST_P(TraceThroughNamespaces, ListsEveryRouterAndCompletesLikeTraceroute) {
    NetnsChain chain;
    trace(chain);

    std::vector<std::string> expected = chain.routerAddresses();
    expected.push_back(chain.targetAddress());
    EXPECT_EQ(reportedHops(report), expected) << report.toStdString();
    std::string output;
    const auto traced = chain.tracerouteHops(&output);
    ASSERT_TRUE(traced) << "traceroute is not installed";
    EXPECT_EQ(reportedHops(report), *traced) << output;
    EXPECT_TRUE(report.endsWith("\n\nTrace Route Complete")) << report.toStdString();
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_P(TraceThroughNamespaces, SilentRouterTimesOutAndTheTraceGoesOn) {
    NetnsChain chain(ChainOptions{.silentRouter = 2});
    trace(chain);

    const auto& routers = chain.routerAddresses();
    EXPECT_EQ(reportedHops(report), (std::vector<std::string>{routers[0], "*", routers[2],
                                                              routers[3], chain.targetAddress()}))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Hop #\t2\t*\tRequest timed out.\n"));
    EXPECT_TRUE(report.endsWith("Trace Route Complete"));
    EXPECT_EQ(list1, (std::vector<int>{1, 2, 2, 2, 3, 4, 5}));
}

TEST_P(TraceThroughNamespaces, UnreachableRouteEndsTheTrace) {
    NetnsChain chain(ChainOptions{.unreachableAt = 3});
    trace(chain);

    const auto& routers = chain.routerAddresses();
    EXPECT_EQ(reportedHops(report), (std::vector<std::string>{routers[0], routers[1], routers[2]}))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith("\nDestination unreachable.")) << report.toStdString();
    EXPECT_FALSE(report.contains("Complete"));
}

TEST_P(TraceThroughNamespaces, NoRouteEndsAtTheFirstProbeWithTheReason) {
    NetnsChain chain(ChainOptions{.routers = 1});
    ASSERT_EQ(chain.runIn(chain.clientNamespace(), {"ip", "route", "del", "default"}), 0);
    trace(chain);

    EXPECT_TRUE(reportedHops(report).empty()) << report.toStdString();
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
        messages.messages.clear();
        trace(chain, c.host);
        EXPECT_TRUE(reportedHops(report).empty()) << c.host << ": " << report.toStdString();
        EXPECT_EQ(list1, std::vector<int>{1}) << c.host;
        ASSERT_EQ(messages.messages.size(), 1u) << c.host;
        EXPECT_EQ(messages.messages[0].text,
                  std::string("Unable to send the echo request: ") + c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Sockets, TraceThroughNamespaces, ::testing::Values("raw", "ping"),
                         [](const auto& info) { return info.param; });

}  // namespace

// The connection status window inside network namespaces the test makes: its headless runner
// reads the namespace's own routes, links and addresses, and the environment it is given.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/net/netns.h"
#include "tests/net/netns_chain.h"
#include "tests/net/process.h"

namespace {

using testnet::Netns;

constexpr const char* kConfigured = "You have a network connection configured.\r\n";
constexpr const char* kLan = "The local system connects to the Internet via a LAN";
constexpr const char* kRas = "Remote Access Services are installed on this system.";

// Text1 to Text6 as the runner prints them, with \r and \n back as CR and LF.
std::array<std::string, 6> windowFieldsIn(const Netns& ns, const std::vector<std::string>& env) {
    std::vector<std::string> argv{"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(OSTRELLE_CONNECTION_RUN);
    std::string output;
    const int status = ns.run(argv, &output);
    EXPECT_EQ(status, 0) << output;
    std::array<std::string, 6> fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 7 || line.compare(0, 4, "Text") != 0 || line.compare(5, 2, ": ") != 0)
            continue;
        const int k = line[4] - '1';
        if (k < 0 || k > 5) continue;
        std::string text;
        for (std::size_t i = 7; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() &&
                (line[i + 1] == 'r' || line[i + 1] == 'n'))
                text += line[++i] == 'r' ? '\r' : '\n';
            else
                text += line[i];
        }
        fields[k] = text;
    }
    return fields;
}

// A veth pair to a second namespace that stands for the gateway, with default routes over it.
struct Veth {
    std::vector<std::string> addresses{};  // of this end
    std::vector<std::string> gateways{};   // one default route via each
    std::string table{};                   // of the routes, the main one when empty
    bool rule = false;                     // a rule makes ordinary traffic look the table up
    bool carrier = true;                   // false: the gateway's end goes down at last
    bool dormant = false;  // lower up but not operational, as Wi-Fi while it authenticates
};

std::function<void(Netns&, Netns&)> veth(Veth v) {
    return [v](Netns& ns, Netns& peer) {
        ns.ip(
            {"link", "add", "east", "type", "veth", "peer", "name", "west", "netns", peer.name()});
        // Before the carrier comes, which is when the kernel reads the mode.
        if (v.dormant) ns.ip({"link", "set", "east", "mode", "dormant"});
        ns.ip({"link", "set", "east", "up"});
        peer.ip({"link", "set", "west", "up"});
        for (const std::string& a : v.addresses) {
            std::vector<std::string> add{"addr", "add", a, "dev", "east"};
            if (a.find(':') != std::string::npos) add.push_back("nodad");
            ns.ip(add);
        }
        for (const std::string& gateway : v.gateways) {
            const char* f = gateway.find(':') != std::string::npos ? "-6" : "-4";
            std::vector<std::string> route{f,     "route", "add", "default",
                                           "via", gateway, "dev", "east"};
            if (!v.table.empty()) route.insert(route.end(), {"table", v.table});
            ns.ip(route);
            if (v.rule) ns.ip({f, "rule", "add", "lookup", v.table, "priority", "100"});
        }
        if (!v.carrier) peer.ip({"link", "set", "west", "down"});
    };
}

// A tun device, as a VPN client makes one, that carries the default route; with no program
// behind it, it has no carrier.
void tunWithoutItsProgram(Netns& ns, Netns&) {
    ns.ip({"tuntap", "add", "dev", "tun0", "mode", "tun"});
    ns.ip({"addr", "add", "10.9.0.1/24", "dev", "tun0"});
    ns.ip({"link", "set", "tun0", "up"});
    ns.ip({"route", "add", "default", "dev", "tun0"});
}

TEST(ConnectionStatusInNamespaces, FieldsAndSummaryFollowTheNamespacesRoutes) {
    if (const std::string why = testnet::NetnsChain::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* what;
        std::function<void(Netns&, Netns&)> build;
        std::vector<std::string> env;
        const char* lan;
        const char* proxy;
        const char* online;
        std::string summary;  // without the remote access sentence, which depends on pppd here
    };
    const std::string lanConfigured = std::string(kConfigured) + kLan + ".";
    const std::vector<std::string> both{"10.0.0.1/24", "fd00:1::1/64"},
        bothGateways{"10.0.0.2", "fd00:1::2"};
    const Case cases[] = {
        {"no default route", [](Netns&, Netns&) {}, {}, "False", "False", "False", ""},
        {"veth with a default route",
         veth({.addresses = {"10.0.0.1/24"}, .gateways = {"10.0.0.2"}}),
         {},
         "True",
         "False",
         "True",
         lanConfigured},
        {"veth with a default route and http_proxy",
         veth({.addresses = {"10.0.0.1/24"}, .gateways = {"10.0.0.2"}}),
         {"http_proxy=http://proxy.test:3128"},
         "True",
         "True",
         "True",
         std::string(kConfigured) + kLan + ", and uses a proxy server. "},
        {"veth with an IPv6 default route alone",
         veth({.addresses = {"fd00:1::1/64"}, .gateways = {"fd00:1::2"}}),
         {},
         "True",
         "False",
         "True",
         lanConfigured},
        // The kernel keeps the routes when the cable is pulled at the gateway's end.
        {"default routes over a veth without carrier",
         veth({.addresses = both, .gateways = bothGateways, .carrier = false}),
         {},
         "False",
         "False",
         "False",
         ""},
        {"default routes over a veth that is lower up but dormant",
         veth({.addresses = both, .gateways = bothGateways, .dormant = true}),
         {},
         "False",
         "False",
         "False",
         ""},
        {"default route over a tun device with no program behind it",
         tunWithoutItsProgram,
         {},
         "False",
         "False",
         "False",
         ""},
        {"default routes in a table no rule looks up",
         veth({.addresses = both, .gateways = bothGateways, .table = "100"}),
         {},
         "False",
         "False",
         "False",
         ""},
        {"IPv6 default route in a table no rule looks up",
         veth({.addresses = {"fd00:1::1/64"}, .gateways = {"fd00:1::2"}, .table = "100"}),
         {},
         "False",
         "False",
         "False",
         ""},
        {"default routes in a table a rule looks up",
         veth({.addresses = both, .gateways = bothGateways, .table = "100", .rule = true}),
         {},
         "True",
         "False",
         "True",
         lanConfigured},
        // Addresses a host gives itself: 169.254/16, and the IPv6 link-local one of every link.
        {"IPv4 and IPv6 link-local addresses only",
         veth({.addresses = {"169.254.7.1/16"}, .gateways = {"169.254.7.2"}}),
         {},
         "True",
         "False",
         "True",
         std::string(kLan) + "."},
        {"IPv6 link-local address only",
         veth({.gateways = {"fe80::2"}}),
         {},
         "True",
         "False",
         "True",
         std::string(kLan) + "."},
    };
    for (const Case& c : cases) {
        Netns ns, peer;
        c.build(ns, peer);
        const auto fields = windowFieldsIn(ns, c.env);
        EXPECT_EQ(fields[0], c.lan) << c.what;
        EXPECT_EQ(fields[1], "False") << c.what;
        EXPECT_EQ(fields[2], c.proxy) << c.what;
        EXPECT_EQ(fields[3], c.online) << c.what;
        ASSERT_TRUE(fields[4] == "True" || fields[4] == "False") << c.what << ": " << fields[4];
        if (fields[3] == "False")
            EXPECT_EQ(fields[5], "Not connected to the internet now.") << c.what;
        else
            EXPECT_EQ(fields[5], c.summary + (fields[4] == "True" ? kRas : "")) << c.what;
    }
}

// While links come and go in the namespace, a dump of its links often comes marked as
// interrupted (the table changed meanwhile) and is asked again once; a press then shows the
// state, or says it could not be read, and never that a connected namespace is not connected.
TEST(ConnectionStatusInNamespaces, ChangingLinksNeverMakeAConnectedNamespaceNotConnected) {
    if (const std::string why = testnet::NetnsChain::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Netns ns, peer;
    veth({.addresses = {"10.0.0.1/24"}, .gateways = {"10.0.0.2"}})(ns, peer);
    // Enough links that a dump of them takes many reads.
    std::string batch;
    for (int i = 0; i < 1000; ++i)
        batch +=
            "link add v" + std::to_string(i) + " type veth peer name p" + std::to_string(i) + "\n";
    const std::string batchFile = ::testing::TempDir() + "ostrelle-links-" + ns.name();
    std::ofstream(batchFile) << batch;
    ASSERT_EQ(testnet::runCommand({"ip", "-n", ns.name(), "-batch", batchFile}), 0);
    std::remove(batchFile.c_str());

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            testnet::runCommand(
                {"ip", "-n", ns.name(), "link", "add", "c0", "type", "veth", "peer", "name", "c1"});
            testnet::runCommand({"ip", "-n", ns.name(), "link", "del", "c0"});
        }
    });
    int unread = 0;
    constexpr int kPresses = 20;
    for (int press = 0; press < kPresses; ++press) {
        const auto fields = windowFieldsIn(ns, {});
        if (fields[5] == "The network state could not be read just now.") {
            ++unread;
            continue;
        }
        EXPECT_EQ(fields[3], "True") << "press " << press << ": " << fields[5];
        EXPECT_TRUE(fields[5].starts_with(std::string(kConfigured) + kLan + "."))
            << "press " << press << ": " << fields[5];
    }
    stop = true;
    churn.join();
    RecordProperty("unread_presses", unread);
    std::printf("%d of %d presses could not read the state\n", unread, kPresses);
}

}  // namespace

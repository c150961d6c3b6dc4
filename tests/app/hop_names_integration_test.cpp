// Hop names from the system's own resolver, by a whole headless trace run in the client
// namespace of a chain of either family: routers named in the namespace's hosts file and two of
// them only by PTR records on an authoritative server of the test's own, which the namespace's
// resolver asks; and the same server behind a filter that drops every query, so that it never
// answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "core/ip_address.h"
#include "tests/dns/nsd_server.h"
#include "tests/net/netns_chain.h"
#include "tests/net/process.h"

namespace {

using testnet::NetnsChain;

// The name a PTR record of address is kept under: in-addr.arpa or nibbles in ip6.arpa.
std::string reverseName(const std::string& address) {
    const core::IpAddress ip = *core::parseIpAddress(address);
    std::string name;
    if (ip.family == core::IpFamily::V4) {
        for (int i = 3; i >= 0; --i) name += std::to_string(ip.bytes[i]) + ".";
        return name + "in-addr.arpa";
    }
    const char* hex = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) {
        name += hex[ip.bytes[i] & 0x0F];
        name += '.';
        name += hex[ip.bytes[i] >> 4];
        name += '.';
    }
    return name + "ip6.arpa";
}

struct TraceOutcome {
    std::string output;
    std::map<std::string, std::string> hops;  // address -> what follows it on its line
    double elapsedMs = 0;                     // the trace, from its click
    double settledMs = 0;                     // until no lookup was pending any more
    double wallMs = 0;                        // the whole program, start to exit
};

double figure(const std::string& output, const std::string& label) {
    const auto at = output.find("\n" + label + ": ");
    return at == std::string::npos ? -1 : std::stod(output.substr(at + label.size() + 3));
}

class HopNamesThroughNamespaces : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (const std::string why = NetnsChain::unavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        if (test::nsdPath().empty()) GTEST_SKIP() << "nsd is not installed";
        chain =
            std::make_unique<NetnsChain>(testnet::ChainOptions{.routers = 5, .ipv6 = GetParam()});
        routers = chain->routerAddresses();
        target = chain->targetAddress();
        chain->setResolvConf(chain->clientNamespace(), "nameserver 127.0.0.1\n");
    }

    // An authoritative server in the client namespace on 127.0.0.1:53, with a PTR record for
    // each address given.
    void serve(const std::map<std::string, std::string>& ptr) {
        std::vector<std::string> records;
        for (const auto& [address, name] : ptr)
            records.push_back(reverseName(address) + ". IN PTR " + name + ".");
        const std::string zone = GetParam() ? "8.b.d.0.1.0.0.2.ip6.arpa" : "10.in-addr.arpa";
        dns = std::make_unique<test::NsdServer>(zone, records);
        // The server is started without a search of PATH.
        auto inClient = chain->clientExecPrefix();
        inClient[0] = test::findProgram({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"});
        ASSERT_TRUE(dns->start({"127.0.0.1"}, 53, inClient)) << dns->log();
    }

    TraceOutcome traceWithNames() {
        auto argv = chain->clientExecPrefix();
        argv.insert(argv.end(),
                    {OSTRELLE_TRACE_RUN, "--names", "--probe", OSTRELLE_PROBE_PATH, target});
        TraceOutcome run;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(testnet::runCommand(argv, &run.output), 0) << run.output;
        run.wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::istringstream lines(run.output);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.starts_with("Hop #\t")) continue;
            const std::string address = line.substr(line.rfind('\t') + 1);
            const auto blank = address.find(' ');
            run.hops[address.substr(0, blank)] =
                blank == std::string::npos ? "" : address.substr(blank);
        }
        run.elapsedMs = figure(run.output, "elapsed_ms");
        run.settledMs = figure(run.output, "settled_ms");
        return run;
    }

    std::unique_ptr<NetnsChain> chain;
    std::vector<std::string> routers;
    std::string target;
    std::unique_ptr<test::NsdServer> dns;
};

// The hosts file comes first, as nsswitch.conf says ("files dns"): router 1's PTR record is
// not asked for. Router 5 has no name anywhere.
TEST_P(HopNamesThroughNamespaces, NamesFromTheHostsFileAndFromPtrRecordsStandBesideTheirHops) {
    const std::string longest(260, 'n');
    chain->setHosts(chain->clientNamespace(),
                    "127.0.0.1 localhost\n" + routers[0] + " r1.lab.test\n" + routers[2] +
                        " <b>r3</b>.lab.test\n" + target + " " + longest + "\n");
    serve({{routers[0], "r1-dns.dns.test"},
           {routers[1], "r2.dns.test"},
           {routers[3], "r4.dns.test"}});
    const TraceOutcome run = traceWithNames();

    const std::map<std::string, std::string> expected = {
        {routers[0], " (r1.lab.test)"},
        {routers[1], " (r2.dns.test)"},
        {routers[2], " (<b>r3</b>.lab.test)"},
        {routers[3], " (r4.dns.test)"},
        {routers[4], ""},
        {target, " (" + std::string(253, 'n') + ")"},
    };
    EXPECT_EQ(run.hops, expected) << run.output;
    EXPECT_NE(run.output.find("\nTrace Route Complete\n"), std::string::npos) << run.output;
}

// The resolver waits for the server far longer than a name may take (5 s, twice, by default):
// the trace is as quick as ever, hosts-file names still come, the rest stay bare once the bound
// has passed, and the program ends at once while its lookups still wait.
TEST_P(HopNamesThroughNamespaces, ServerThatNeverAnswersLeavesLinesBareAndHoldsNothingUp) {
    chain->setHosts(chain->clientNamespace(),
                    "127.0.0.1 localhost\n" + routers[0] + " r1.lab.test\n");
    serve({{routers[1], "r2.dns.test"}});
    for (const char* protocol : {"udp", "tcp"})
        ASSERT_EQ(chain->runIn(chain->clientNamespace(), {"iptables", "-A", "INPUT", "-p", protocol,
                                                          "--dport", "53", "-j", "DROP"}),
                  0);
    const TraceOutcome run = traceWithNames();

    EXPECT_EQ(run.hops.at(routers[0]), " (r1.lab.test)") << run.output;
    for (const std::string& bare : {routers[1], routers[2], routers[3], routers[4], target})
        EXPECT_EQ(run.hops.at(bare), "") << bare << "\n" << run.output;
    EXPECT_GE(run.elapsedMs, 0) << run.output;
    EXPECT_LT(run.elapsedMs, 1000) << run.output;
    // Every lookup was over once its 2 s had passed, and the program's end waited for none of
    // them (the resolver gives up only after 10 s).
    EXPECT_GT(run.settledMs, run.elapsedMs + 1500) << run.output;
    EXPECT_LT(run.settledMs, run.elapsedMs + 2500) << run.output;
    EXPECT_LT(run.wallMs, 6000) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Families, HopNamesThroughNamespaces, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

}  // namespace

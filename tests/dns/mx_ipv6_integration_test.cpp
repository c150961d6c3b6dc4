// The lookup against an authoritative server (nsd) over IPv6, compared with what dig -6
// reports: on ::1, and in namespaces of the test's own on a global and a link-local address.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/poll_waiter.h"
#include "tests/dns/dns_server.h"
#include "tests/dns/nsd_server.h"
#include "tests/dns/system_lookup.h"
#include "tests/net/netns.h"
#include "tests/net/process.h"

namespace {

using test::DigMx;
using test::ranked;

std::vector<std::string> zoneRecords() {
    std::vector<std::string> r{
        "@ IN MX 10 mx1",
        "@ IN MX 20 mx2.elsewhere.example.",
        "@ IN MX 10 mx3",
        "mx1 IN AAAA 2001:db8::25",
        // Exists, but has no MX of its own: the lookup goes up to six.test.
        "www IN AAAA 2001:db8::80",
    };
    // Forty exchangers do not fit a 512-byte datagram: the answer comes again over TCP.
    for (int i = 1; i <= 40; ++i)
        r.push_back("big IN MX " + std::to_string(100 + i % 7) + " exchanger-number-" +
                    std::to_string(i) + ".mail.big");
    return r;
}

std::string missingTools() {
    if (test::nsdPath().empty()) return "nsd is not installed (nsd)";
    if (test::digPath().empty()) return "dig is not installed (bind9-dnsutils)";
    return {};
}

class MxIpv6Loopback : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!missingTools().empty() || !test::ipv6LoopbackMissing().empty()) return;
        server_ = new test::NsdServer("six.test", zoneRecords());
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = test::freeLoopbackPort("::1");
            if (server_->start({"::1"}, port_)) return;
        }
        delete server_;
        server_ = nullptr;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (const std::string why = missingTools(); !why.empty()) GTEST_SKIP() << why;
        if (const std::string why = test::ipv6LoopbackMissing(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_, nullptr) << "nsd did not start on ::1";
        ASSERT_FALSE(resolvConf_.path().empty());
        dns::MxQueryOptions options;
        options.port = static_cast<std::uint16_t>(port_);
        options.wait = std::chrono::seconds(3);
        lookup_ = std::make_unique<test::SystemLookup>(resolvConf_.path(), options);
    }

    std::vector<DigMx> lookUp(const std::string& domain) {
        return lookup_->lookUp(domain, waiter_);
    }
    static std::vector<DigMx> dig(const std::string& domain) {
        return ranked(test::digMx(port_, domain, "-6", "::1"));
    }

    static test::NsdServer* server_;
    static int port_;
    test::ResolvConfFile resolvConf_{"nameserver ::1\nsearch six.test\n"};
    std::unique_ptr<test::SystemLookup> lookup_;
    core::PollWaiter waiter_;
};

test::NsdServer* MxIpv6Loopback::server_ = nullptr;
int MxIpv6Loopback::port_ = 0;

TEST_F(MxIpv6Loopback, EveryRecordSetMatchesDig) {
    for (const std::string domain : {"six.test", "big.six.test"}) {
        SCOPED_TRACE(domain);
        ASSERT_FALSE(dig(domain).empty());
        EXPECT_EQ(lookUp(domain), dig(domain));
        EXPECT_EQ(lookup_->context().state().BestMxServer, dig(domain).front().host);
    }
    EXPECT_EQ(lookup_->context().state().MxRecordCount, 40);
    EXPECT_EQ(lookup_->context().state().DnsServers, std::vector<std::string>{"::1"});
}

TEST_F(MxIpv6Loopback, LargeAnswerReallyComesTruncatedOverUdp) {
    const std::string flags =
        test::commandOutput(test::digPath() + " -6 +noedns +ignore +tries=1 +time=3 @::1 -p " +
                            std::to_string(port_) + " MX big.six.test | grep flags:");
    EXPECT_NE(flags.find(" tc"), std::string::npos) << flags;
}

// A name without MX records, one that exists and one that does not ("no such name"), goes up
// to the parent while the local root domain lies inside it.
TEST_F(MxIpv6Loopback, NamesWithoutMxGoUpToTheParent) {
    for (const std::string domain : {"www.six.test", "nothere.six.test"}) {
        EXPECT_TRUE(dig(domain).empty()) << domain;
        EXPECT_EQ(lookUp(domain), dig("six.test")) << domain;
        EXPECT_EQ(lookup_->context().state().QueryDomain, "six.test");
    }
    EXPECT_EQ(lookUp(""), dig("six.test"));  // the local domain of the resolver file
}

// Two namespaces joined by a veth pair: nsd on the server's global and link-local addresses,
// the window's headless runner in the client with an IPv6-only resolver file.
class MxIpv6Namespace : public testing::Test {
  protected:
    void SetUp() override {
        if (!testnet::runningAsRoot()) GTEST_SKIP() << "needs root for network namespaces";
        if (const std::string why = missingTools(); !why.empty()) GTEST_SKIP() << why;
        client_ = std::make_unique<testnet::Netns>();
        server_ = std::make_unique<testnet::Netns>();
        client_->ip({"link", "add", "dns-c", "type", "veth", "peer", "name", "dns-s", "netns",
                     server_->name()});
        // Addresses of the test's own only, usable at once (no duplicate detection).
        for (auto [ns, link, global, local] :
             {std::tuple{client_.get(), "dns-c", "2001:db8:6::2/64", "fe80::2/64"},
              std::tuple{server_.get(), "dns-s", "2001:db8:6::53/64", "fe80::53/64"}}) {
            ns->ip({"link", "set", link, "addrgenmode", "none"});
            ns->ip({"addr", "add", global, "dev", link, "nodad"});
            ns->ip({"addr", "add", local, "dev", link, "nodad"});
            ns->ip({"link", "set", link, "up"});
        }
        // The window's query is one datagram: it must not go before the link can carry it.
        for (const char* server : {"2001:db8:6::53", "fe80::53%dns-c"})
            ASSERT_TRUE(client_->awaitAnswer(server, std::chrono::seconds(30))) << server;
        nsd_ = std::make_unique<test::NsdServer>("six.test", zoneRecords());
        ASSERT_TRUE(nsd_->start({"2001:db8:6::53", "fe80::53%dns-s"}, 53,
                                {test::findProgram({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"}),
                                 "netns", "exec", server_->name()}))
            << nsd_->log();
    }

    // What the window lists for the domain with this resolver file, or its error line.
    std::vector<std::string> windowLines(const std::string& resolvConf, const std::string& domain) {
        test::ResolvConfFile conf(resolvConf);
        std::string output;
        EXPECT_EQ(client_->run({OSTRELLE_MX_RUN, "--resolv-conf", conf.path(), domain}, &output), 0)
            << output;
        // The listing or the error, without what Qt may say on the way.
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (line == "Local Info:" || line.starts_with("error: ") || !lines.empty())
                lines.push_back(line);
        if (!lines.empty() && lines.back().starts_with("elapsed_ms:")) lines.pop_back();
        return lines;
    }
    // The "Mail Server" lines the window would show for dig's records.
    std::vector<std::string> digLines(const std::string& server, const std::string& domain) {
        std::string output;
        client_->run({test::digPath(), "-6", "+noall", "+answer", "+tries=1", "+time=3",
                      "@" + server, "MX", domain},
                     &output);
        const auto records = ranked(test::digMxRecords(output));
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < records.size(); ++k)
            lines.push_back("\tMail Server " + std::to_string(k + 1) + "\t- " + records[k].host +
                            "\t Pref - " + std::to_string(records[k].preference));
        return lines;
    }
    static std::vector<std::string> mailServerLines(const std::vector<std::string>& lines) {
        std::vector<std::string> found;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                     [](const std::string& l) { return l.starts_with("\tMail Server "); });
        return found;
    }

    std::unique_ptr<testnet::Netns> client_;
    std::unique_ptr<testnet::Netns> server_;
    std::unique_ptr<test::NsdServer> nsd_;
};

TEST_F(MxIpv6Namespace, WindowFindsTheExchangersAtAGlobalAndAScopedLinkLocalServer) {
    for (const auto& [named, digAt] : {std::pair{"2001:db8:6::53", "2001:db8:6::53"},
                                       std::pair{"fe80::53%dns-c", "fe80::53%dns-c"}}) {
        for (const std::string domain : {"six.test", "big.six.test"}) {
            SCOPED_TRACE(std::string(named) + " " + domain);
            const auto lines =
                windowLines("nameserver " + std::string(named) + "\nsearch six.test\n", domain);
            ASSERT_GE(lines.size(), 3u) << testing::PrintToString(lines);
            EXPECT_EQ(lines[1], "\tDNS Servers\t- 1");
            EXPECT_EQ(lines[2], "\tDNS Server 1\t- " + std::string(named));
            const auto expected = digLines(digAt, domain);
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(mailServerLines(lines), expected);
        }
    }
}

TEST_F(MxIpv6Namespace, LinkLocalServerWithoutZoneFailsSayingSo) {
    EXPECT_EQ(windowLines("nameserver fe80::53\nsearch six.test\n", "six.test"),
              std::vector<std::string>{
                  "error: The DNS server fe80::53 is a link-local address without the interface "
                  "to reach it on (as in fe80::53%eth0), so it cannot be asked"});
}

}  // namespace

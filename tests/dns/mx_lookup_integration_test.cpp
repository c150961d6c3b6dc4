// The whole lookup against a real DNS server on loopback, compared with what dig reports.
#include <gtest/gtest.h>

#include "core/poll_waiter.h"
#include "dns/mx_errors.h"
#include "tests/dns/dns_server.h"
#include "tests/dns/system_lookup.h"

namespace {

using test::DigMx;
using test::ranked;

// Each string is one dnsmasq command-line option, and an mx-host value reads domain, exchanger,
// preference. three.test has two exchangers at preference 10, so the comparison with dig holds
// only if both sides order equal preferences the same way.
std::vector<std::string> zoneRecords() {
    std::vector<std::string> r{
        "--mx-host=three.test,mx1.three.test,10",
        "--mx-host=three.test,mx2.three.test,20",
        "--mx-host=three.test,mx3.three.test,10",
        // Hosted elsewhere: exchangers in another domain, written in full.
        "--mx-host=hosted.test,mx.provider.example,5",
        "--mx-host=hosted.test,mx2.provider.example,10",
        "--host-record=target.test,192.0.2.10",
        "--mx-host=target.test,mail.target.test,1",
        "--cname=alias.test,target.test",
        // Exists, but has no MX of its own: the lookup goes up to three.test.
        "--host-record=www.three.test,192.0.2.20",
    };
    // Forty exchangers do not fit a 512-byte datagram.
    for (int i = 1; i <= 40; ++i)
        r.push_back("--mx-host=big.test,exchanger-number-" + std::to_string(i) + ".mail.big.test," +
                    std::to_string(100 + i % 7));
    // The preferences run from 100 to 106: i = 1 gives 101 and i = 7 gives 100 again. Forty names
    // thus share seven values, which makes ties part of the large answer too.
    return r;
}

class MxLookupIntegration : public testing::Test {
  protected:
    // One server process serves the whole suite. A missing tool or a failed start leaves server_
    // null without a message, because the skip or failure is reported for each test in SetUp.
    static void SetUpTestSuite() {
        if (test::dnsmasqPath().empty() || test::digPath().empty()) return;
        server_ = new test::DnsServer;
        if (!server_->start(zoneRecords())) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // The tool checks must come before the assertion on server_: the pointer is null in both
        // cases, and a machine without dnsmasq would otherwise fail instead of skip.
        if (test::dnsmasqPath().empty()) GTEST_SKIP() << "dnsmasq is not installed (dnsmasq-base)";
        if (test::digPath().empty()) GTEST_SKIP() << "dig is not installed (bind9-dnsutils)";
        ASSERT_NE(server_, nullptr) << "dnsmasq did not start on a loopback port";
        ASSERT_FALSE(resolvConf_.path().empty());
        dns::MxQueryOptions options;
        // A resolver file names servers without a port, so the port the server got on loopback
        // reaches the lookup through the options.
        options.port = static_cast<std::uint16_t>(server_->port());
        options.wait = std::chrono::seconds(3);
        // Every test builds its own lookup, so no configuration or result carries over. context_
        // points into that object and is valid only while lookup_ holds it.
        lookup_ = std::make_unique<test::SystemLookup>(resolvConf_.path(), options);
        context_ = &lookup_->context();
    }

    // What the window would list: our records, in their ranked order.
    std::vector<DigMx> lookUp(const std::string& domain) {
        return lookup_->lookUp(domain, waiter_);
    }

    static test::DnsServer* server_;
    test::ResolvConfFile resolvConf_{"nameserver 127.0.0.1\nsearch three.test\n"};
    std::unique_ptr<test::SystemLookup> lookup_;
    dns::MxQueryContext* context_ = nullptr;
    core::PollWaiter waiter_;
};

test::DnsServer* MxLookupIntegration::server_ = nullptr;

TEST_F(MxLookupIntegration, EveryRecordSetMatchesDig) {
    for (const std::string domain : {"three.test", "hosted.test", "alias.test", "big.test"}) {
        SCOPED_TRACE(domain);
        const auto dig = test::digMx(server_->port(), domain);
        ASSERT_FALSE(dig.empty());
        EXPECT_EQ(lookUp(domain), ranked(dig));
        // alias.test is a CNAME for target.test, yet the domain recorded is the one asked for, not
        // the one the alias leads to.
        EXPECT_EQ(context_->state().QueryDomain, domain);
        EXPECT_EQ(context_->state().BestMxServer, ranked(dig).front().host);
    }
    // The state keeps the last lookup only, so this count belongs to big.test; it has to stay last
    // in the list above.
    EXPECT_EQ(context_->state().MxRecordCount, 40);
}

TEST_F(MxLookupIntegration, LargeAnswerReallyComesTruncatedOverUdp) {
    // Without EDNS the UDP answer is limited to 512 bytes, and +ignore keeps dig from repeating
    // the query over TCP, so the truncation flag stays visible. This proves that the big.test case
    // above really exercises the TCP path.
    const std::string flags =
        test::commandOutput(test::digPath() + " +noedns +ignore +tries=1 +time=3 @127.0.0.1 -p " +
                            std::to_string(server_->port()) + " MX big.test | grep flags:");
    EXPECT_NE(flags.find(" tc"), std::string::npos) << flags;
}

TEST_F(MxLookupIntegration, SubdomainWithoutMxGoesUpToTheParent) {
    EXPECT_TRUE(test::digMx(server_->port(), "www.three.test").empty());
    EXPECT_EQ(lookUp("www.three.test"), ranked(test::digMx(server_->port(), "three.test")));
    EXPECT_EQ(context_->state().QueryDomain, "three.test");
}

TEST_F(MxLookupIntegration, MissingNameListsNothing) {
    EXPECT_TRUE(test::digMx(server_->port(), "nothere.test").empty());
    EXPECT_TRUE(lookUp("nothere.test").empty());
    // A lookup without records leaves one default record in the list rather than an empty list.
    EXPECT_EQ(context_->state().MxRecords, std::vector<dns::MxRecord>{{}});
    EXPECT_EQ(context_->state().QueryDomain, "nothere.test");
}

TEST_F(MxLookupIntegration, ConfigurationComesFromTheGivenFile) {
    // An empty name asks for the local domain, here three.test from the search line, whose three
    // exchangers are counted below.
    lookUp("");
    const dns::modMXQuery& s = context_->state();
    EXPECT_EQ(s.DnsServers, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(s.LocalDomain, "three.test");
    EXPECT_EQ(s.RootDomain, "three.test");
    EXPECT_EQ(s.QueryDomain, "three.test");
    EXPECT_EQ(s.MxRecordCount, 3);
}

TEST_F(MxLookupIntegration, StoppedServerIsAReceiveProblem) {
    // Starting a server and stopping it again yields a port where nothing answers any more. The
    // short wait keeps the test quick if no refusal comes back.
    test::DnsServer gone;
    ASSERT_TRUE(gone.start({}));
    dns::MxQueryOptions options;
    options.port = static_cast<std::uint16_t>(gone.port());
    options.wait = std::chrono::milliseconds(300);
    gone.stop();
    test::SystemLookup lookup(resolvConf_.path(), options);
    try {
        lookup.context().QueryMx("three.test", waiter_);
        FAIL();
    } catch (const dns::MxQueryError& e) {
        EXPECT_EQ(e.description(), "Problem receiving MX query");
    }
}

}  // namespace

// QueryMx against fake sockets: the query bytes, the retry rule, the errors, foreign datagrams.
#include "dns/mx_query.h"

#include <gtest/gtest.h>

#include <map>

#include "dns/mx_errors.h"
#include "tests/dns/fake_platform.h"

namespace {

using dns::Datagram;
using dns::modMXQuery;
using dns::MxRecord;
using test::Arrival;
using test::Bytes;
using test::FakePlatform;
using test::ip;
using test::packet;

using Zone = std::map<std::string, std::vector<std::pair<int, std::string>>>;

// The server's answer for whatever the query asked, from the zone.
std::function<Bytes(const Bytes&)> answerFrom(Zone zone) {
    // The zone is captured by value, because the returned function is stored in the transport's
    // script and runs long after this call's argument is gone. The reply copies the ID and the
    // question out of the query, since a reply that matches neither is dropped by the lookup.
    return [zone](const Bytes& query) {
        const std::string asked = test::questionOf(query);
        auto p = packet().id(test::idOf(query)).question(asked);
        // A name missing from the zone still gets a reply, with the question and no answer
        // records. That is the empty answer that makes a lookup go on to the parent domain.
        if (const auto found = zone.find(asked); found != zone.end())
            for (const auto& [pref, host] : found->second)
                p.answer(test::mx(static_cast<std::uint16_t>(pref), test::full(host)));
        return p.bytes();
    };
}

// The first address that SetUp() configures. It is at namespace scope so that the parameter
// tables, whose lambdas have no fixture to read from, can build replies from it too.
const dns::Endpoint kServer{ip("192.168.0.1"), 53};

// The platform is scripted through f, while state carries the configuration and the last result
// from one f.query() to the next. Tests that need an unconfigured lookup therefore make a state of
// their own. Scripted replies have to come from the address in server, or they are dropped as
// foreign.
struct QueryMxTest : testing::Test {
    FakePlatform f;
    modMXQuery state;
    dns::Endpoint server = kServer;  // the first configured server

    // Two servers are configured so that a test can tell asking the first from asking both. With
    // this local domain the root domain is example.com, where the retry stops.
    void SetUp() override { f.servers({"192.168.0.1", "192.168.0.2"}, "corp.example.com"); }
    // The server answers every query from the zone, as many times as asked.
    void serve(const Zone& zone, int times = 8) {
        // Each query uses up one arrival. Eight is more than the longest walk in these tests,
        // three names, and unused arrivals do no harm to a test that ends there.
        for (int i = 0; i < times; ++i) f.transport.arrivals.emplace_back(server, answerFrom(zone));
    }
    // The sender is read from the member at the time of the call, so a fixture that changes the
    // server has to do it before building its arrivals.
    Arrival answering(std::function<Bytes(const Bytes&)> reply) const {
        return {server, std::move(reply)};
    }
    // The names are read back from the bytes that were sent, in sending order, so a test sees what
    // was really asked and not what state claims.
    std::vector<std::string> asked() const {
        std::vector<std::string> names;
        for (const auto& s : f.transport.sent) names.push_back(test::questionOf(s.bytes));
        return names;
    }
    // The two counts are compared with each other and not with a fixed number, because a lookup
    // that walks up to parent domains starts the socket library once for each name it asks.
    void expectReleased() const {
        EXPECT_EQ(f.sockets.starts, f.sockets.releases);
        EXPECT_EQ(f.transport.openSockets, 0);
    }
    // The empty result is not an empty list: MxRecords holds one default record while
    // MxRecordCount is 0. Code that reads the list has to go by the count.
    void expectEmptyResult() const {
        EXPECT_EQ(state.MxRecordCount, 0);
        EXPECT_EQ(state.MxRecords, std::vector<MxRecord>{{}});
        EXPECT_EQ(state.BestMxServer, "");
    }
};

TEST_F(QueryMxTest, SendsTheQueryToTheFirstServerOnly) {
    // The ID is fixed so that the whole query can be compared byte for byte; it goes out with the
    // high byte, 0xBE, first.
    f.ids.next = 0xBEEF;
    serve({{"example.com", {{10, "mx.example.com"}}}});
    EXPECT_EQ(f.query(state, "example.com"), "mx.example.com");
    ASSERT_EQ(f.transport.sent.size(), 1u);
    // 29 bytes in all: a 12-byte header, 13 bytes of name and 4 bytes after it. The name is 7 and
    // its label, 3 and its label, then a zero byte: 1 + 7 + 1 + 3 + 1 = 13.
    const Bytes expected{0xBE, 0xEF, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x07, 'e',  'x',  'a',  'm',  'p',  'l',  'e',
                         0x03, 'c',  'o',  'm',  0x00, 0x00, 0x0F, 0x00, 0x01};
    EXPECT_EQ(f.transport.sent[0].bytes, expected);
    EXPECT_EQ(f.transport.sent[0].to, kServer);
    EXPECT_EQ(state.QueryDomain, "example.com");
    // Both servers are counted although only the first was asked.
    EXPECT_EQ(state.DnsServerCount, 2);
    expectReleased();
}

// IPv6 servers are asked over a socket of their family, at their address and zone; the answer
// is taken whichever way the zone is named (the kernel names it by interface, the file may by
// number).
TEST_F(QueryMxTest, Ipv6ServerIsAskedOnItsOwnSocketWithItsZone) {
    for (const char* named : {"2001:db8::53", "fe80::53%eth0"}) {
        SCOPED_TRACE(named);
        f.servers({named, "192.168.0.1"}, "corp.example.com");
        // A state loads its server list once and keeps it, so reusing one would ask the first
        // address again in the second round.
        modMXQuery fresh;
        dns::Endpoint answeredFrom{ip(named), 53};
        // For fe80::53%eth0 the reply comes from zone "2" while the configured zone is "eth0", and
        // it still has to be accepted. The global address has no zone, and its reply gets none.
        answeredFrom.address.scope = answeredFrom.address.scope.empty() ? "" : "2";
        f.transport.arrivals.emplace_back(answeredFrom,
                                          answerFrom({{"example.com", {{10, "mx.example.com"}}}}));
        // The platform outlives the round, so the sent queries and opened sockets of the first
        // address must go before the second is counted.
        f.transport.sent.clear();
        f.transport.socketFamilies.clear();
        EXPECT_EQ(f.query(fresh, "example.com"), "mx.example.com");
        EXPECT_EQ(fresh.DnsServers.at(0), named);
        ASSERT_EQ(f.transport.sent.size(), 1u);
        // The query goes to the address with the zone as configured, eth0 and not 2.
        EXPECT_EQ(f.transport.sent[0].to, (dns::Endpoint{ip(named), 53}));
        // Exactly one socket is opened, and it is an IPv6 one even though an IPv4 server is
        // configured as well.
        EXPECT_EQ(f.transport.socketFamilies, std::vector{core::IpFamily::V6});
        expectReleased();
    }
}

// fe80::/10 is on every link: a server of it without a zone is listed, but asking it fails
// with a message that says why, before anything is sent.
TEST_F(QueryMxTest, LinkLocalServerWithoutZoneCannotBeAsked) {
    f.servers({"fe80::1", "192.168.0.1"}, "corp.example.com");
    try {
        f.query(state, "example.com");
        FAIL();
    } catch (const dns::MxQueryError& e) {
        EXPECT_EQ(e.description(),
                  "The DNS server fe80::1 is a link-local address without the interface to reach "
                  "it on (as in fe80::1%eth0), so it cannot be asked");
        EXPECT_EQ(e.number(), 20000);
    }
    // The list is loaded and stays in state even though the lookup fails right after it.
    EXPECT_EQ(state.DnsServers, (std::vector<std::string>{"fe80::1", "192.168.0.1"}));
    // The usable IPv4 server in second place is not asked instead.
    EXPECT_TRUE(f.transport.sent.empty());
    expectEmptyResult();
    expectReleased();
}

TEST_F(QueryMxTest, TheExchangePortIsAnOption) {
    f.options.port = 5353;
    // The reply has to leave from port 5353 as well, because a datagram from the right address but
    // another port is not taken as the answer.
    f.transport.arrivals.emplace_back(dns::Endpoint{kServer.address, 5353}, answerFrom({}));
    f.query(state, "example.com");
    EXPECT_EQ(f.transport.sent.at(0).to.port, 5353);
}

// One walk through the parent domains: asked lists the names expected on the wire, in order, and
// its last entry is also what QueryDomain must hold afterwards.
struct RetryCase {
    const char* name;
    std::string localDomain;  // its root domain bounds the retry
    std::string domain;
    Zone zone;
    std::vector<std::string> asked;
    std::string result;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name. Without it
// a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class RetryTest : public QueryMxTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, WalksUpWhileTheRootDomainLiesInside) {
    const RetryCase& c = GetParam();
    f.servers({"192.168.0.1"}, c.localDomain);
    serve(c.zone);
    EXPECT_EQ(f.query(state, c.domain), c.result);
    EXPECT_EQ(asked(), c.asked);
    // QueryDomain ends as the last name asked, which after a retry is not the name the caller
    // passed.
    EXPECT_EQ(state.QueryDomain, c.asked.back());
    // The library is started anew for each name, so three names asked mean three starts, and
    // expectReleased() then wants three releases.
    EXPECT_EQ(f.sockets.starts, static_cast<int>(c.asked.size()));
    expectReleased();
}

// Some cases guard the edges of the rule. "mycorp" ends in the text of the root "corp" but is not
// a subdomain of it, "Mail.Example.com" differs from the root only in letter case, and an empty
// domain is replaced by the local domain, which is then walked up like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryTest,
    testing::Values(RetryCase{"SubdomainRetriedAsParent",
                              "corp.example.com",
                              "mail.example.com",
                              {},
                              {"mail.example.com", "example.com"},
                              ""},
                    RetryCase{"ParentRecordsAreTheResult",
                              "corp.example.com",
                              "a.b.example.com",
                              {{"example.com", {{5, "mx.example.com"}}}},
                              {"a.b.example.com", "b.example.com", "example.com"},
                              "mx.example.com"},
                    RetryCase{"RootDomainItselfNotRetried",
                              "corp.example.com",
                              "example.com",
                              {},
                              {"example.com"},
                              ""},
                    RetryCase{"OtherDomainNotRetried",
                              "corp.example.com",
                              "mail.other.org",
                              {},
                              {"mail.other.org"},
                              ""},
                    RetryCase{"RootTestIsCaseSensitive",
                              "corp.example.com",
                              "Mail.Example.com",
                              {},
                              {"Mail.Example.com"},
                              ""},
                    RetryCase{"SingleLabelRootWithoutDot", "corp", "mycorp", {}, {"mycorp"}, ""},
                    RetryCase{"EmptyDomainAsksLocalDomain",
                              "corp.example.com",
                              "",
                              {},
                              {"corp.example.com", "example.com"},
                              ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryMxTest, RetryIntoTooShortParentRaises) {
    // The root domain is x.io, so the empty answer for mail.x.io leads to x.io. That has 4
    // characters, one fewer than a name needs, and the error comes from the retry after a query
    // has already been sent.
    f.servers({"192.168.0.1"}, "corp.x.io");
    serve({});
    try {
        f.query(state, "mail.x.io");
        FAIL();
    } catch (const dns::MxQueryError& e) {
        EXPECT_EQ(e.description(), "No Valid Domain Specified");
        EXPECT_EQ(e.number(), 20000);
        EXPECT_STREQ(e.source(), "MXQuery");
    }
    // The retry stores the parent in QueryDomain before its length is tested. A name passed in by
    // the caller is stored only after the test, as DomainLengthTest checks.
    EXPECT_EQ(state.QueryDomain, "x.io");
    expectReleased();
}

TEST_F(QueryMxTest, NoServerRaisesAndReloadsEveryTime) {
    // The platform now reports no network parameters at all, so there is no server list to load.
    f.params.answer.reset();
    for (int i = 1; i <= 2; ++i) {
        try {
            f.query(state, "example.com");
            FAIL();
        } catch (const dns::MxQueryError& e) {
            EXPECT_EQ(e.description(), "No DNS entries found, MX Query cannot contine.");
        }
        // A failed load is not remembered: the second lookup asks the platform again, and so finds
        // a server configured in the meantime.
        EXPECT_EQ(f.params.queries, i);
    }
    // The missing server is noticed before the socket library is started, so there is nothing to
    // release.
    EXPECT_EQ(f.sockets.starts, 0);
}

TEST_F(QueryMxTest, ConfigurationLoadedOnceFound) {
    serve({});
    f.query(state, "example.com");
    f.query(state, "example.org");
    // Two lookups with one state read the configuration once. A later change to the system's
    // servers does not reach a state that already has its list.
    EXPECT_EQ(f.params.queries, 1);
}

TEST_F(QueryMxTest, DomainLengthTest) {
    serve({});
    state.QueryDomain = "before";
    // The shortest name accepted has 5 characters: a.io with 4 is refused and a.com below is
    // asked.
    EXPECT_THROW(f.query(state, "a.io"), dns::MxQueryError);
    EXPECT_EQ(state.QueryDomain, "before");  // set only after the test
    EXPECT_TRUE(f.transport.sent.empty());
    f.query(state, "a.com");
    EXPECT_EQ(asked(), std::vector<std::string>{"a.com"});
    // The length is counted in characters. A count of bytes would give 6 and let this name
    // through.
    EXPECT_THROW(f.query(state, "ää.d"), dns::MxQueryError);  // 4 characters, 6 bytes

    // Without a local domain there is nothing to put in place of an empty name, so it fails the
    // length test. The new state is needed because the old one keeps the configuration it has
    // loaded.
    f.servers({"192.168.0.1"}, "");
    modMXQuery fresh;
    try {
        f.query(fresh, "");
        FAIL();
    } catch (const dns::MxQueryError& e) {
        EXPECT_EQ(e.description(), "No Valid Domain Specified");
    }
}

// Each failure of the exchange leaves the empty result and the socket library released.
struct ExchangeFailure {
    const char* name;
    // Runs after a first successful lookup, so the server list is already in state. A case may
    // edit that list directly, and the next lookup uses the edit because it does not load the list
    // again.
    std::function<void(FakePlatform&, modMXQuery&)> arrange;
    const char* description;  // nullptr: the empty result without an error
    // True once a query was handed to the transport, even if sending it then failed: the fake
    // records the attempt in both send cases.
    bool sends;
};

void PrintTo(const ExchangeFailure& c, std::ostream* os) { *os << c.name; }

class ExchangeFailureTest : public QueryMxTest,
                            public testing::WithParamInterface<ExchangeFailure> {};

TEST_P(ExchangeFailureTest, EndsCleanly) {
    const ExchangeFailure& c = GetParam();
    // A previous lookup's result, which must not survive.
    serve({{"example.com", {{10, "old.example.com"}}}}, 1);
    // This lookup fills state with old.example.com, so the empty result checked at the end has to
    // come from a reset and not from a state that was never used.
    f.query(state, "example.com");
    f.transport.sent.clear();
    f.transport.arrivals.clear();
    c.arrange(f, state);
    try {
        EXPECT_EQ(f.query(state, "example.com"), "");
        // Reached only when nothing was thrown, which is right just for the cases without a
        // description.
        EXPECT_EQ(c.description, nullptr);
    } catch (const dns::MxQueryError& e) {
        // This has to stop the test, since the next line would otherwise compare a string with a
        // null pointer.
        ASSERT_NE(c.description, nullptr);
        EXPECT_EQ(e.description(), c.description);
    }
    EXPECT_EQ(f.transport.sent.empty(), !c.sends);
    expectEmptyResult();
    expectReleased();
}

// The counterpart of answering() for code outside a fixture, tied to kServer.
Arrival fromServer(std::function<Bytes(const Bytes&)> reply) { return {kServer, std::move(reply)}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeFailureTest,
    testing::Values(
        ExchangeFailure{"SocketLibraryDoesNotStart",
                        [](FakePlatform& f, modMXQuery&) { f.sockets.startOk = false; }, nullptr,
                        false},
        ExchangeFailure{"NoSocket",
                        [](FakePlatform& f, modMXQuery&) { f.transport.socketSucceeds = false; },
                        nullptr, false},
        ExchangeFailure{"ServerNameUnresolvable",
                        [](FakePlatform&, modMXQuery& s) { s.DnsServers[0] = "ns.nowhere"; },
                        nullptr, false},
        ExchangeFailure{"SendError",
                        [](FakePlatform& f, modMXQuery&) { f.transport.sendResult = -1; },
                        "Problem sending MX query", true},
        ExchangeFailure{"NothingSent",
                        [](FakePlatform& f, modMXQuery&) { f.transport.sendResult = 0; },
                        "Problem sending MX query", true},
        ExchangeFailure{"NoAnswerWithinTheBound", [](FakePlatform&, modMXQuery&) {},
                        "Problem receiving MX query", true},
        ExchangeFailure{"ReceiveError",
                        [](FakePlatform& f, modMXQuery&) {
                            // An arrival made from a status alone stands for the outcome of the
                            // wait and carries no sender or bytes.
                            f.transport.arrivals.emplace_back(Datagram::Status::Error);
                        },
                        "Problem receiving MX query", true},
        ExchangeFailure{"TruncatedAndNoTcp",
                        [](FakePlatform& f, modMXQuery&) {
                            f.transport.arrivals.push_back(fromServer([](const Bytes& q) {
                                return packet().id(test::idOf(q)).truncated().bytes();
                            }));
                        },
                        "Problem receiving MX query", true},
        ExchangeFailure{"TruncatedAndTcpClosesEarly",
                        [](FakePlatform& f, modMXQuery&) {
                            f.transport.arrivals.push_back(fromServer([](const Bytes& q) {
                                return packet().id(test::idOf(q)).truncated().bytes();
                            }));
                            f.transport.stream = test::StreamScript::replying([](const Bytes&) {
                                // The two-byte length prefix announces 40 bytes and only two
                                // follow, so the message never becomes complete.
                                return Bytes{0, 40, 1, 2};
                            });
                        },
                        "Problem receiving MX query", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryMxTest, ServerGivenByNameIsResolved) {
    f.servers({"ns.corp.example.com"}, "corp.example.com");
    // The name maps to the address in server, so that the replies queued by serve() count as
    // coming from the server that was asked.
    f.resolver.hosts["ns.corp.example.com"] = "192.168.0.1";
    serve({});
    f.query(state, "example.com");
    EXPECT_EQ(f.resolver.asked, std::vector<std::string>{"ns.corp.example.com"});
    EXPECT_EQ(f.transport.sent.at(0).to, kServer);
}

// The checks that hold for a server of either family: the first configured server is IPv4 or
// IPv6, the second one another address of its family.
core::IpAddress sameBytesOtherFamily(core::IpAddress address) {
    // Only the family is changed and the bytes stay, which gives an address that a comparison of
    // bytes alone would take for the server's.
    address.family = address.family == core::IpFamily::V4 ? core::IpFamily::V6 : core::IpFamily::V4;
    return address;
}

class EitherFamily : public QueryMxTest,
                     public testing::WithParamInterface<std::pair<const char*, const char*>> {
  protected:
    // Replaces the base SetUp() completely. The server member is set along with the configured
    // list because serve() and answering() send from it.
    void SetUp() override {
        server = {ip(GetParam().first), 53};
        f.servers({GetParam().first, GetParam().second}, "corp.example.com");
    }
};

// What is not the answer to our query is dropped, and the wait goes on for the answer.
TEST_P(EitherFamily, ForeignDatagramsAreDroppedAndTheWaitGoesOn) {
    // If one of these were accepted, the lookup would return evil.example.net, so the expected
    // result below also shows that none was.
    const Zone forged{{"example.com", {{1, "evil.example.net"}}}};
    // Starts from a reply that would be accepted and spoils one thing in it, so each datagram
    // tests a single check. The change is copied into the reply because the parameter is gone when
    // the lookup runs; forged lives until the end of the test and can be held by reference.
    const auto changed = [&](std::function<void(Bytes&)> change) {
        return Arrival{server, [&forged, change](const Bytes& q) {
                           Bytes b = answerFrom(forged)(q);
                           change(b);
                           return b;
                       }};
    };
    // The ID is the right one here and only the question differs, in its name, its type or its
    // class.
    const auto asking = [&](const char* name, std::uint16_t type, std::uint16_t klass) {
        return Arrival{server, [=](const Bytes& q) {
                           return packet()
                               .id(test::idOf(q))
                               .question(name, type, klass)
                               .answer(test::mx(1, test::full("evil.example.net")))
                               .bytes();
                       }};
    };
    Arrival oversized = answering(answerFrom(forged));
    // The content is a well-formed reply with the right ID and question, so the claimed size is
    // the only reason left to drop it.
    oversized.claimedSize = 2049;
    // The order matters: the real answer comes last, so the lookup has to read and drop every
    // other arrival before it can succeed.
    f.transport.arrivals = std::deque<Arrival>{
        {dns::Endpoint{server.address, 5353}, answerFrom(forged)},
        {dns::Endpoint{ip(GetParam().second), 53}, answerFrom(forged)},
        {dns::Endpoint{sameBytesOtherFamily(server.address), 53}, answerFrom(forged)},
        changed([](Bytes& b) { b[1] ^= 0x01; }),  // another ID: a guess at ours
        changed([](Bytes& b) { b[2] &= 0x7F; }),  // a query rather than a response
        changed([](Bytes& b) { b[5] = 0; }),      // no question
        asking("example.org", 15, 1),
        asking("mail.example.com", 15, 1),
        asking("example.com", 1, 1),   // type A
        asking("example.com", 15, 3),  // class CH
        answering([](const Bytes&) { return Bytes{0x42}; }),
        answering([](const Bytes&) { return Bytes{}; }),
        oversized,
        // The name in another letter case is still our question.
        answering([](const Bytes& q) {
            return packet()
                .id(test::idOf(q))
                .question("EXAMPLE.Com")
                .answer(test::mx(10, test::full("mx.example.com")))
                .bytes();
        }),
    };
    EXPECT_EQ(f.query(state, "example.com"), "mx.example.com");
    EXPECT_EQ(state.MxRecords, (std::vector<MxRecord>{{"mx.example.com", 10}}));
    // An empty queue shows that the foreign datagrams were really received, and that the lookup
    // did not end before reaching them.
    EXPECT_TRUE(f.transport.arrivals.empty());
}

// A server that answers with an error code has no records to give: the lookup says so, and no
// parent domain is asked. "No such name" is an answer without records, as before.
TEST_F(QueryMxTest, ResponseCodesOtherThanNoSuchNameRaiseNamingTheCode) {
    const struct {
        int rcode;
        const char* description;  // nullptr: no error, the parent domain is asked
    } cases[] = {
        {1, "The DNS server could not answer the query (format error)"},
        {2, "The DNS server could not answer the query (server failure)"},
        {4, "The DNS server could not answer the query (not implemented)"},
        {5, "The DNS server could not answer the query (refused)"},
        {9, "The DNS server could not answer the query (response code 9)"},
        {3, nullptr},
    };
    for (const auto& c : cases) {
        f.transport.sent.clear();
        // Two replies are queued because code 3 leads on to the parent domain and needs a second
        // one. The other codes end the lookup after the first.
        for (int i = 0; i < 2; ++i)
            f.transport.arrivals.push_back(answering([&c](const Bytes& q) {
                return packet().id(test::idOf(q)).question(test::questionOf(q)).rcode(c.rcode);
            }));
        try {
            EXPECT_EQ(f.query(state, "mail.example.com"), "");
            EXPECT_EQ(c.description, nullptr) << c.rcode;
            EXPECT_EQ(asked(), (std::vector<std::string>{"mail.example.com", "example.com"}));
        } catch (const dns::MxQueryError& e) {
            ASSERT_NE(c.description, nullptr) << c.rcode;
            EXPECT_EQ(e.description(), c.description);
            // The parent example.com lies within the root domain and would be asked after an empty
            // answer, so the single name shows that the error code stopped the walk.
            EXPECT_EQ(asked(), std::vector<std::string>{"mail.example.com"});
        }
        // After an error one reply is left over. It would answer the first query of the next case
        // with this case's code.
        f.transport.arrivals.clear();
        expectEmptyResult();
        expectReleased();
    }
}

// A server that keeps the socket busy with what is not the answer cannot hold the lookup past
// its bound: datagrams of another ID without end, or endless empty messages over TCP.
TEST_P(EitherFamily, FloodsEndTheLookupAtItsBound) {
    using namespace std::chrono_literals;
    // A short bound keeps the test quick. The limit of two seconds checked below leaves room for a
    // slow machine and still catches a wait that starts over with every message.
    f.options.wait = 100ms;
    // Each entry only prepares the transport when it is called, inside the loop. The map is sorted
    // by key, so tcp runs before udp.
    const std::map<std::string, std::function<void()>> floods = {
        {"udp",
         [&] {
             // One byte of the ID is inverted, so each datagram is dropped and another is already
             // there. The bound has to cover the whole wait, because a limit for each receive
             // would never run out.
             f.transport.endless = answering([](const Bytes& q) {
                 Bytes b = answerFrom({})(q);
                 b[0] ^= 0xFF;
                 return b;
             });
         }},
        {"tcp",
         [&] {
             // The truncated reply is what moves the lookup from UDP to TCP, where the second
             // flood waits.
             f.transport.arrivals.push_back(answering([](const Bytes& q) {
                 return packet().id(test::idOf(q)).question("example.com").truncated().bytes();
             }));
             test::StreamScript script;
             // A length prefix of zero, repeated: each message is complete and empty, so data
             // keeps arriving without ever bringing an answer.
             script.endless = {0, 0};
             f.transport.stream = script;
         }},
    };
    for (const auto& [kind, flood] : floods) {
        flood();
        const auto start = core::Clock::now();
        try {
            f.query(state, "example.com");
            ADD_FAILURE() << kind;
        } catch (const dns::MxQueryError& e) {
            EXPECT_EQ(e.description(), "Problem receiving MX query") << kind;
        }
        EXPECT_LT(core::Clock::now() - start, 2s) << kind;
        // Both scripts are removed so that the next flood is tested alone.
        f.transport.endless.reset();
        f.transport.stream.reset();
        expectReleased();
    }
}

TEST_P(EitherFamily, TruncatedAnswerIsAskedAgainOverTcp) {
    Zone zone;
    // Preferences run against the order of the records: mx1 gets 41 - 1 = 40 and mx40 gets 41 - 40
    // = 1. The best server is therefore the last record sent, and only sorting brings it to the
    // front.
    for (int i = 1; i <= 40; ++i)
        zone["big.example.com"].push_back({41 - i, "mx" + std::to_string(i) + ".example.com"});
    // The one record that fits names mx1 with preference 40. If the truncated reply were used as
    // it is, the result would be mx1 and the count 1.
    f.transport.arrivals.push_back(answering([](const Bytes& q) {
        // What servers send when the answer does not fit: TC and only part of it.
        return packet()
            .id(test::idOf(q))
            .truncated()
            .question("big.example.com")
            .answer(test::mx(40, test::full("mx1.example.com")))
            .bytes();
    }));
    // Preference 0 would sort ahead of every real record, so accepting the forged message would
    // change the result.
    const Zone forged{{"big.example.com", {{0, "evil.example.net"}}}};
    f.transport.stream = test::StreamScript::replying([&](const Bytes& framed) {
        // Over TCP a message follows its two-byte length, which has to be skipped before the ID
        // and the question can be read.
        const Bytes query(framed.begin() + 2, framed.end());
        Bytes wrongId = answerFrom(forged)(query);
        wrongId[0] ^= 0xFF;
        Bytes out;
        // The message with the wrong ID goes first, so the lookup has to skip it on the stream and
        // read on, as it does with datagrams.
        for (const Bytes& m : {wrongId, answerFrom(zone)(query)}) {
            // The length goes high byte first: a message of 300 bytes is announced as 1, 44.
            out.push_back(static_cast<std::uint8_t>(m.size() >> 8));
            out.push_back(static_cast<std::uint8_t>(m.size() & 0xFF));
            out.insert(out.end(), m.begin(), m.end());
        }
        return out;
    });
    EXPECT_EQ(f.query(state, "big.example.com"), "mx40.example.com");
    EXPECT_EQ(state.MxRecordCount, 40);
    // The records are in ascending order of preference, so the front is the one returned as the
    // best server.
    EXPECT_EQ(state.MxRecords.front(), (MxRecord{"mx40.example.com", 1}));
    EXPECT_EQ(state.MxRecords.back(), (MxRecord{"mx1.example.com", 40}));

    // One connection, to the same address and port that the datagram went to.
    ASSERT_EQ(f.transport.streamConnects, std::vector<dns::Endpoint>{server});
    const Bytes& udp = f.transport.sent.at(0).bytes;
    // The same query goes out again, ID included, with its length in front. It is 12 + 17 + 4 = 33
    // bytes long, so the high byte of the length is 0.
    Bytes framed{0, static_cast<std::uint8_t>(udp.size())};
    framed.insert(framed.end(), udp.begin(), udp.end());
    EXPECT_EQ(f.transport.streamSent, std::vector<Bytes>{framed});
    expectReleased();
}

INSTANTIATE_TEST_SUITE_P(Servers, EitherFamily,
                         testing::Values(std::pair{"192.168.0.1", "192.168.0.2"},
                                         std::pair{"2001:db8::53", "2001:db8::54"}),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "IPv4" : "IPv6");
                         });

TEST_F(QueryMxTest, AnswerWithRecordsButNoMxIsNotRetried) {
    // The name lies below the root domain, so an answer without any records would be retried as
    // example.com. A single TXT record is enough to show that the name exists and to end the walk.
    f.transport.arrivals.push_back(fromServer([](const Bytes& q) {
        return packet().id(test::idOf(q)).question("mail.example.com").answer(test::txt(4)).bytes();
    }));
    EXPECT_EQ(f.query(state, "mail.example.com"), "");
    EXPECT_EQ(f.transport.sent.size(), 1u);
}

TEST_F(QueryMxTest, MalformedAnswerPassesOutWithTheResultReset) {
    f.transport.arrivals.push_back(fromServer([](const Bytes& q) {
        return packet().id(test::idOf(q)).answer(test::mx(1, test::ptr(200))).bytes();
    }));
    // The error reaches the caller as its own type and not as an empty string, and the result is
    // still reset and the library released on the way out.
    EXPECT_THROW(f.query(state, "example.com"), dns::MalformedAnswerError);
    expectEmptyResult();
    expectReleased();
}

TEST_F(QueryMxTest, CancelledWaitEndsTheLookup) {
    f.transport.arrivals.emplace_back(Datagram::Status::Cancelled);
    // Cancelling is reported by an exception of its own, so a caller can tell it from a lookup
    // that found nothing.
    EXPECT_THROW(f.query(state, "example.com"), dns::LookupCancelled);
    expectReleased();
}

TEST_F(QueryMxTest, NamesThatBreakTheLabelRulesFailBeforeSending) {
    const std::string label63(63, 'a');
    // The 256-byte label has a length that would wrap to 0 in a single byte. Four labels of 63 are
    // each allowed, but together they take 4 * 64 + 1 = 257 bytes.
    const struct {
        std::string domain;
        std::string description;
    } cases[] = {
        {"a..example.com", "The domain name has an empty label; a label is 1 to 63 bytes"},
        {".example.com", "The domain name has an empty label; a label is 1 to 63 bytes"},
        {"example.com..", "The domain name has an empty label; a label is 1 to 63 bytes"},
        {std::string(64, 'a') + ".com",
         "The domain name has a label of 64 bytes; a label is 1 to 63 bytes"},
        {std::string(256, 'a') + ".com",
         "The domain name has a label of 256 bytes; a label is 1 to 63 bytes"},
        {label63 + "." + label63 + "." + label63 + "." + label63,
         "The domain name is 257 bytes on the wire; a name is at most 255 bytes"},
    };
    for (const auto& c : cases) {
        try {
            f.query(state, c.domain);
            ADD_FAILURE() << c.domain;
        } catch (const dns::MxQueryError& e) {
            EXPECT_EQ(e.description(), c.description);
            EXPECT_EQ(e.number(), 20000);
            EXPECT_STREQ(e.source(), "MXQuery");
        }
    }
    // Checked once after the loop, since a query sent by any of the cases would still be in the
    // list.
    EXPECT_TRUE(f.transport.sent.empty());
    expectEmptyResult();
    expectReleased();
}

TEST_F(QueryMxTest, OneTrailingDotIsDroppedFromTheQuestion) {
    serve({{"example.com", {{10, "mx.example.com"}}}});
    EXPECT_EQ(f.query(state, "example.com."), "mx.example.com");
    // Only the question loses the dot; QueryDomain keeps the name as the caller wrote it.
    EXPECT_EQ(state.QueryDomain, "example.com.");
    ASSERT_EQ(f.transport.sent.size(), 1u);
    // The ID is not fixed in this test, so it is taken from the sent query to build the expected
    // one.
    EXPECT_EQ(f.transport.sent[0].bytes,
              dns::buildMxQuery(test::idOf(f.transport.sent[0].bytes), "example.com"));
}

TEST(EncodeQueryName, LabelForms) {
    // The literals are split because a hex escape takes in every hex digit that follows:
    // "\x07example" would read the e as part of the number, and "\x03com" the c.
    EXPECT_EQ(dns::EncodeQueryName("example.com"),
              "\x07"
              "example\x03"
              "com");
    EXPECT_EQ(dns::EncodeQueryName("example.com."), dns::EncodeQueryName("example.com"));
    // The longest label, and the longest name: 255 bytes on the wire with its zero byte.
    const std::string label63(63, 'a');
    // 0x3F is 63, the largest length a label may have.
    EXPECT_EQ(dns::EncodeQueryName(label63 + ".com"), "\x3F" + label63 + "\x03" + "com");
    // Three labels of 63 and one of 61 take 3 * 64 + 62 = 254 bytes with their length bytes, and
    // the closing zero byte, which EncodeQueryName() leaves out, makes 255.
    const std::string longest =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'a');
    EXPECT_EQ(dns::EncodeQueryName(longest).size(), 254u);
    EXPECT_EQ(dns::buildMxQuery(1, longest).size(), 12u + 255u + 4u);
    // One more character makes the last label 62 bytes, which is a valid label, but the name 256
    // bytes on the wire.
    EXPECT_THROW(dns::EncodeQueryName(longest + "a"), dns::MxQueryError);
}

TEST(ResolveServerAddress, AddressesOfEitherFamilyNamesAndFailure) {
    test::FakeHostResolver resolver;
    test::FakeWaiter waiter;
    resolver.hosts["ns.example"] = "10.1.2.3";
    resolver.hosts["ns6.example"] = "2001:db8::53";
    // The broadcast address has an entry, so the nullopt expected for it below cannot be put down
    // to an unknown host.
    resolver.hosts["255.255.255.255"] = "255.255.255.255";
    const auto resolve = [&](const std::string& server) {
        return dns::ResolveServerAddress(resolver, server, waiter);
    };
    EXPECT_EQ(resolve("192.168.0.1"), ip("192.168.0.1"));
    EXPECT_EQ(resolve("2001:db8::53"), ip("2001:db8::53"));
    EXPECT_EQ(resolve("fe80::1%eth0")->scope, "eth0");
    // Checked before the first name is looked up: literal addresses, with or without a zone, do
    // not go to the resolver.
    EXPECT_TRUE(resolver.asked.empty());
    EXPECT_EQ(resolve("ns.example"), ip("10.1.2.3"));
    // A name is reached at its IPv4 address, as a server named so always was.
    EXPECT_EQ(resolve("ns6.example"), std::nullopt);
    EXPECT_EQ(resolve("nowhere"), std::nullopt);
    EXPECT_EQ(resolve("255.255.255.255"), std::nullopt);
}

// A name whose lookup hangs is waited for with the caller's waiter: closing the window meanwhile
// ends the wait at once, with no address.
TEST(ResolveServerAddress, ANameIsWaitedForBesideTheEventLoop) {
    test::Log log;
    test::FakeHostResolver resolver(log);
    resolver.unanswered = std::chrono::minutes(1);
    test::FakeWaiter waiter;
    // The cancel comes from inside the wait, as a window closed by the event loop would, and not
    // before the lookup starts.
    waiter.duringWait = [&] { waiter.cancel(); };
    const auto begun = core::Clock::now();
    EXPECT_EQ(dns::ResolveServerAddress(resolver, "slow.example", waiter), std::nullopt);
    // The resolver would take a minute, so ending within five seconds means that the wait was
    // broken off and not sat out.
    EXPECT_LT(core::Clock::now() - begun, std::chrono::seconds(5));
    // The resolver is told to stop as well, so the pending lookup is cancelled and not just left
    // behind.
    EXPECT_EQ(log, (test::Log{"resolve 'slow.example'", "resolve cancelled"}));
}

}  // namespace

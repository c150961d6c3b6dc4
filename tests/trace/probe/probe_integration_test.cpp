// Integration tests of ostrelle-probe: the helper spoken to over its protocol inside a chain
// of network namespaces, through a ping socket and through a raw socket, and with UDP and TCP
// probes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ip_address.h"
#include "tests/net/netns_chain.h"
#include "tests/net/process.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe/token_bucket.h"

namespace {

using namespace std::chrono_literals;
using testnet::ChainOptions;
using testnet::LineProcess;
using testnet::NetnsChain;

// Lowest and highest group id allowed to open ping sockets, both included. The range "1 0" used
// further down has its ends reversed and so admits no group.
const std::string kAllGroups = "0 2147483647";

struct Reply {
    bool answered = false;
    std::string from;
    long microseconds = 0;
    std::string kind;  // as the line names it
    int type = -1;
    int code = -1;
    std::uint32_t mtu = 0;
    std::string unsent;  // why the request could not be sent
};

// The helper's answer to one request; a line of another shape fails the test.
Reply parseReply(const std::optional<std::string>& line) {
    Reply reply;
    if (!line) {
        ADD_FAILURE() << "no line from the helper";
        return reply;
    }
    const auto parsed = probe::parseReplyLine(*line);
    if (!parsed || parsed->kind == probe::ProbeReply::Kind::Refused) {
        ADD_FAILURE() << "unexpected line: " << *line;
        return reply;
    }
    if (parsed->kind == probe::ProbeReply::Kind::Unsent) reply.unsent = parsed->text;
    if (parsed->kind != probe::ProbeReply::Kind::Answered) return reply;
    reply.answered = true;
    reply.from = core::ipText(parsed->answer.from);
    reply.microseconds = static_cast<long>(parsed->roundTrip.count());
    reply.kind = probe::kindWord(parsed->answer.kind);
    reply.type = parsed->answer.type;
    reply.code = parsed->answer.code;
    reply.mtu = parsed->answer.mtu;
    return reply;
}

// The helper run inside a namespace, by root unless asUser names a uid to run as.
class Helper {
  public:
    // method: "udp" or "tcp" for a helper of that method, whose requests name it; empty for ICMP.
    Helper(const NetnsChain& chain, const std::string& socket, const std::string& asUser = "",
           const std::string& path = OSTRELLE_PROBE_PATH, const std::string& method = "")
        : process_(command(chain, socket, asUser, path, method)),
          method_(probe::parseMethod(method).value_or(probe::ProbeMethod::Icmp)) {}

    // Has to be read before the first probe. The line would otherwise still be waiting and would
    // be taken for the answer to that probe.
    std::optional<std::string> firstLine() { return process_.readLine(5s); }

    // port: UDP's or TCP's, 0 for the helper's default.
    Reply probe(int ttl, const std::string& destination, int size, int timeoutMs, int port = 0) {
        const probe::ProbeRequest request{static_cast<std::uint8_t>(ttl),
                                          core::parseIpAddress(destination).value(),
                                          static_cast<std::size_t>(size),
                                          std::chrono::milliseconds(timeoutMs),
                                          method_,
                                          static_cast<std::uint16_t>(port)};
        EXPECT_TRUE(process_.writeLine(probe::requestLine(request)));
        return parseReply(process_.readLine(request.timeout + 3s));
    }

    LineProcess& process() { return process_; }

  private:
    static std::vector<std::string> command(const NetnsChain& chain, const std::string& socket,
                                            const std::string& asUser, const std::string& path,
                                            const std::string& method) {
        auto argv = chain.clientExecPrefix();
        if (!asUser.empty()) {
            argv.insert(argv.end(),
                        {"setpriv", "--reuid=" + asUser, "--regid=" + asUser, "--clear-groups"});
        }
        argv.push_back(path);
        if (!socket.empty()) argv.push_back("--socket=" + socket);
        if (!method.empty()) argv.push_back("--method=" + method);
        return argv;
    }

    LineProcess process_;
    probe::ProbeMethod method_;
};

// The target answering every echo request with one ICMP error that quotes it, forged from its
// own address by a program of the tests' own; its kernel must ignore echo requests.
class ForgedError {
  public:
    ForgedError(const NetnsChain& chain, bool ipv6, const std::vector<std::string>& error)
        : process_(command(chain, ipv6, error)) {
        EXPECT_EQ(process_.readLine(5s), "ready");
    }

  private:
    static std::vector<std::string> command(const NetnsChain& chain, bool ipv6,
                                            const std::vector<std::string>& error) {
        auto argv = chain.execPrefix(chain.targetNamespace());
        argv.push_back(OSTRELLE_FORGED_ERROR);
        argv.push_back(ipv6 ? "6" : "4");
        argv.insert(argv.end(), error.begin(), error.end());
        return argv;
    }

    LineProcess process_;
};

// One forged error and the reply line it must draw: its kind, type, code and MTU, or none.
struct ForgedRow {
    const char* name;
    std::vector<std::string> error;  // type, code, the 4 bytes after the checksum, [hop-by-hop]
    const char* kind;                // empty: no answer
    int type;
    int code;
    std::uint32_t mtu;
};

void expectForgedRows(const NetnsChain& chain, Helper& helper, bool ipv6,
                      const std::vector<ForgedRow>& rows) {
    for (const ForgedRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ForgedError forged(chain, ipv6, row.error);
        const Reply reply = helper.probe(64, chain.targetAddress(), 32, 1000);
        EXPECT_EQ(reply.answered, *row.kind != '\0');
        if (!reply.answered) continue;
        EXPECT_EQ(reply.from, chain.targetAddress());
        EXPECT_EQ(reply.kind, row.kind);
        EXPECT_EQ(reply.type, row.type);
        EXPECT_EQ(reply.code, row.code);
        EXPECT_EQ(reply.mtu, row.mtu);
    }
}

// A copy of the helper that any user may run (the build tree may lie in a private home), in a
// directory of its own that goes away with it.
class PublicCopy {
  public:
    // The process id in the name keeps two test programs that run at the same time out of each
    // other's directory. Mode 755 lets other users reach the copy inside.
    PublicCopy() : dir_("/tmp/ostprobe" + std::to_string(testnet::processId())) {
        testnet::runCommand({"mkdir", "-p", "-m", "755", dir_});
        // Only the copying decides ok_. The result of mkdir needs no look of its own, since cp
        // fails without the directory.
        ok_ = testnet::runCommand({"cp", OSTRELLE_PROBE_PATH, path()}) == 0;
    }
    ~PublicCopy() { testnet::runCommand({"rm", "-rf", dir_}); }
    bool ok() const { return ok_; }
    std::string path() const { return dir_ + "/ostrelle-probe"; }

  private:
    std::string dir_;
    bool ok_ = false;
};

// Every TTL of a round sent at once, a silent router among them and a probe request behind
// them: each answer comes under its own id as it arrives, the probe request's at once, and the
// silent router's "none" last, once its shorter time-out has passed.
void checkRoundInFlight(Helper& helper, const NetnsChain& chain, int timeExceeded, int echoReply) {
    auto& process = helper.process();
    const core::IpAddress target = core::parseIpAddress(chain.targetAddress()).value();
    const int last = chain.hops() + 1;
    for (int ttl = 1; ttl <= last; ++ttl) {
        const auto timeout =
            ttl == 2 ? std::chrono::milliseconds(500) : std::chrono::milliseconds(3000);
        ASSERT_TRUE(process.writeLine(
            probe::sendLine(100 + ttl, {static_cast<std::uint8_t>(ttl), target, 32, timeout})));
    }
    ASSERT_TRUE(
        process.writeLine(probe::requestLine({1, target, 32, std::chrono::milliseconds(3000)})));
    std::map<std::uint64_t, probe::ProbeReply> tagged;
    std::optional<probe::ProbeReply> untagged;
    std::string lastLine;
    for (int i = 0; i <= last; ++i) {
        const auto line = process.readLine(5s);
        ASSERT_TRUE(line) << "answer " << i;
        lastLine = *line;
        if (const auto reply = probe::parseTaggedLine(*line)) {
            EXPECT_TRUE(tagged.emplace(reply->id, reply->reply).second) << *line;
        } else {
            untagged = probe::parseReplyLine(*line);
            ASSERT_TRUE(untagged) << *line;
        }
    }
    EXPECT_EQ(lastLine, "102 none");
    ASSERT_TRUE(untagged);
    EXPECT_EQ(core::ipText(untagged->answer.from), chain.routerAddresses()[0]);
    ASSERT_EQ(tagged.size(), static_cast<std::size_t>(last));
    for (int ttl = 1; ttl <= last; ++ttl) {
        const probe::ProbeReply& reply = tagged[100 + ttl];
        if (ttl == 2) {
            EXPECT_EQ(reply.kind, probe::ProbeReply::Kind::Silent);
            continue;
        }
        ASSERT_EQ(reply.kind, probe::ProbeReply::Kind::Answered) << "ttl " << ttl;
        const bool router = ttl < chain.hops();
        EXPECT_EQ(core::ipText(reply.answer.from),
                  router ? chain.routerAddresses()[ttl - 1] : chain.targetAddress())
            << "ttl " << ttl;
        EXPECT_EQ(reply.answer.type, router ? timeExceeded : echoReply) << "ttl " << ttl;
        EXPECT_GT(reply.roundTrip.count(), 0) << "ttl " << ttl;
        EXPECT_LT(reply.roundTrip, 1s) << "ttl " << ttl;
    }
}

// A send whose time-out passed gets "none"; its answer coming later belongs to no other send.
void checkLateAnswerOfASend(Helper& helper, const NetnsChain& chain) {
    auto& process = helper.process();
    const core::IpAddress target = core::parseIpAddress(chain.targetAddress()).value();
    ASSERT_TRUE(
        process.writeLine(probe::sendLine(1, {64, target, 32, std::chrono::milliseconds(5000)})));
    const auto warm = probe::parseTaggedLine(process.readLine(7s).value_or(""));
    ASSERT_TRUE(warm && warm->reply.kind == probe::ProbeReply::Kind::Answered);
    ASSERT_TRUE(
        process.writeLine(probe::sendLine(2, {64, target, 32, std::chrono::milliseconds(300)})));
    EXPECT_EQ(process.readLine(3s), "2 none");
    ASSERT_TRUE(
        process.writeLine(probe::sendLine(3, {64, target, 32, std::chrono::milliseconds(3000)})));
    const auto next = probe::parseTaggedLine(process.readLine(5s).value_or(""));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, 3u);
    EXPECT_GE(next->reply.roundTrip, 590ms);
}

// Every test here runs once with --socket=ping and once with --socket=raw.
class ProbeInChain : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    }

    // The chain, with ping sockets allowed in its client namespace alone for the ping runs.
    std::unique_ptr<NetnsChain> makeChain(const ChainOptions& options = {}) {
        auto chain = std::make_unique<NetnsChain>(options);
        // Set before startHelper runs, since the kernel checks the range when the socket is
        // opened. The IPv6 chains come through here too: on Linux this one setting governs ping
        // sockets of both families.
        if (GetParam() == "ping") {
            chain->setSysctl(chain->clientNamespace(), "net.ipv4.ping_group_range", kAllGroups);
        }
        return chain;
    }

    std::unique_ptr<Helper> startHelper(const NetnsChain& chain) {
        auto helper = std::make_unique<Helper>(chain, GetParam());
        // This also takes the ready line out of the pipe, so that the next line read is the answer
        // to the first probe.
        EXPECT_EQ(helper->firstLine(), "ready " + GetParam());
        return helper;
    }
};

TEST_P(ProbeInChain, EachRouterAnswersItsTtlAndTheTargetEchoes) {
    const auto chain = makeChain();
    const auto helper = startHelper(*chain);
    const auto& routers = chain->routerAddresses();
    for (int ttl = 1; ttl <= 6; ++ttl) {
        const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 3000);
        ASSERT_TRUE(reply.answered) << "ttl " << ttl;
        // Hops count from 1 and the vector from 0, so TTL 1 belongs to routers[0]. Beyond the last
        // router the request reaches the target, and larger TTLs do not change the answer.
        if (ttl <= static_cast<int>(routers.size())) {
            EXPECT_EQ(reply.from, routers[ttl - 1]) << "ttl " << ttl;
            EXPECT_EQ(reply.type, 11) << "ttl " << ttl;
        } else {
            EXPECT_EQ(reply.from, chain->targetAddress()) << "ttl " << ttl;
            EXPECT_EQ(reply.type, 0) << "ttl " << ttl;
        }
        EXPECT_EQ(reply.code, 0);
        EXPECT_GT(reply.microseconds, 0);
        EXPECT_LT(reply.microseconds, 3000000);
    }
    // The end of its input is the helper's signal to finish: it must then exit with status 0 and
    // have written nothing to its error output.
    helper->process().closeInput();
    EXPECT_EQ(helper->process().waitExit(5s), 0);
    EXPECT_EQ(helper->process().errorOutput(), "");
}

TEST_P(ProbeInChain, DataSizesFromEmptyToFragmented) {
    const auto chain = makeChain({.routers = 2});
    const auto helper = startHelper(*chain);
    // With an MTU of 1500, 20 bytes of IPv4 header and 8 of ICMP header leave room for 1472 bytes
    // of data. 1473 is thus the first size that needs fragments, and 65000 needs many.
    for (const int size : {0, 1, 1472, 1473, 65000}) {
        const Reply echo = helper->probe(64, chain->targetAddress(), size, 3000);
        EXPECT_TRUE(echo.answered && echo.type == 0) << "size " << size;
        // Only the first fragment of a large request draws the router's error.
        const Reply hop = helper->probe(2, chain->targetAddress(), size, 3000);
        EXPECT_TRUE(hop.answered && hop.type == 11 && hop.from == chain->routerAddresses()[1])
            << "size " << size;
    }
}

TEST_P(ProbeInChain, SilentRouterGivesNoneAndTheNextHopStillAnswers) {
    const auto chain = makeChain({.silentRouter = 2});
    const auto helper = startHelper(*chain);
    EXPECT_EQ(helper->probe(1, chain->targetAddress(), 32, 3000).from, chain->routerAddresses()[0]);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(helper->probe(2, chain->targetAddress(), 32, 500).answered);
    // The helper has to wait out the whole time-out. An early "no answer" would lose replies that
    // are merely slow.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    const Reply next = helper->probe(3, chain->targetAddress(), 32, 3000);
    EXPECT_EQ(next.from, chain->routerAddresses()[2]);
    EXPECT_EQ(next.type, 11);
}

TEST_P(ProbeInChain, OtherProgramsIcmpIsNotTakenForAnAnswer) {
    const auto chain = makeChain({.silentRouter = 2});
    const auto helper = startHelper(*chain);
    // A busy ping to the same target while our probe waits for a hop that stays silent.
    auto pingArgv = chain->clientExecPrefix();
    // An interval of 0.05 seconds means about 20 replies during the one-second wait below, all
    // from the very target of our probe. Sender and message type alone therefore cannot tell them
    // from ours.
    pingArgv.insert(pingArgv.end(), {"ping", "-n", "-i", "0.05", chain->targetAddress()});
    LineProcess ping(pingArgv);
    ASSERT_TRUE(ping.readLine(3s));  // its header line: it is running
    // 56 is also ping's usual data size, so the length of a reply gives no hint either.
    EXPECT_FALSE(helper->probe(2, chain->targetAddress(), 56, 1000).answered);
    const Reply echo = helper->probe(64, chain->targetAddress(), 56, 3000);
    EXPECT_TRUE(echo.answered && echo.type == 0);
}

TEST_P(ProbeInChain, UnreachableRouteAnswersWithTypeThree) {
    const auto chain = makeChain({.unreachableAt = 3});
    const auto helper = startHelper(*chain);
    EXPECT_EQ(helper->probe(2, chain->targetAddress(), 32, 3000).type, 11);
    // TTL 3 ends at the router without a route and TTL 9 would go far beyond it. Both draw the
    // same answer from that router, as the packet gets no further.
    for (const int ttl : {3, 9}) {
        const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 3000);
        EXPECT_EQ(reply.from, chain->routerAddresses()[2]) << "ttl " << ttl;
        EXPECT_EQ(reply.type, 3) << "ttl " << ttl;
        EXPECT_EQ(reply.code, 1) << "ttl " << ttl;  // host unreachable
    }
}

TEST_P(ProbeInChain, DuplicatedAnswerDoesNotSpoilTheNextProbe) {
    const auto chain = makeChain({.duplicateErrorsAt = 2});
    const auto helper = startHelper(*chain);
    // The second copy of an error may still be waiting in the socket when the next round sends its
    // probe. It quotes the earlier request and must not upset the round that finds it.
    for (int round = 1; round <= 3; ++round) {
        const Reply reply = helper->probe(2, chain->targetAddress(), 32, 2000);
        EXPECT_TRUE(reply.answered && reply.from == chain->routerAddresses()[1] && reply.type == 11)
            << "round " << round;
    }
}

TEST_P(ProbeInChain, LateReplyIsNotCountedForTheNextProbe) {
    const auto chain = makeChain({.targetDelay = 600ms});
    const auto helper = startHelper(*chain);
    // Warm up the neighbour caches so that only the delay itself is left.
    const Reply first = helper->probe(64, chain->targetAddress(), 32, 5000);
    ASSERT_TRUE(first.answered);
    // The target delays its reply by 600 ms. The 10 ms below that leave room for small differences
    // between clocks and timers.
    EXPECT_GE(first.microseconds, 590000);

    EXPECT_FALSE(helper->probe(64, chain->targetAddress(), 32, 300).answered);
    // The reply to the probe above arrives some 300 ms into this wait and must be passed over.
    const Reply next = helper->probe(64, chain->targetAddress(), 32, 3000);
    ASSERT_TRUE(next.answered);
    EXPECT_EQ(next.from, chain->targetAddress());
    // Had the late reply been taken, the time would be near 300 ms. A value of at least 590 ms
    // shows that the probe's own reply was measured.
    EXPECT_GE(next.microseconds, 590000);
}

TEST_P(ProbeInChain, SendsOfARoundAreInFlightTogetherEachAnsweredUnderItsId) {
    const auto chain = makeChain({.silentRouter = 2});
    checkRoundInFlight(*startHelper(*chain), *chain, 11, 0);
}

TEST_P(ProbeInChain, LateAnswerOfASendIsNoOtherSendsAnswer) {
    const auto chain = makeChain({.targetDelay = 600ms});
    checkLateAnswerOfASend(*startHelper(*chain), *chain);
}

// The answer table through the real sockets, the errors that used to be read two ways included.
TEST_P(ProbeInChain, ForgedErrorsAreReadByTheAnswerTable) {
    const auto chain = makeChain({.routers = 1, .quietTarget = true});
    const auto helper = startHelper(*chain);
    expectForgedRows(*chain, *helper, false,
                     {
                         {"parameter problem", {"12", "0", "0"}, "parameter-problem", 12, 0, 0},
                         {"fragmentation needed", {"3", "4", "1400"}, "packet-too-big", 3, 4, 1400},
                         {"time exceeded from the target's own address",
                          {"11", "0", "0"},
                          "time-exceeded",
                          11,
                          0,
                          0},
                         {"redirect", {"5", "1", "167772418"}, "", 0, 0, 0},
                     });
}

// A helper that the machine's load keeps from running across its deadline does not take the
// reply that came after it, and an answer it reads late is timed by when it came.
TEST_P(ProbeInChain, AnswersAreTimedByTheirArrivalNotByWhenTheHelperRuns) {
    const auto chain = makeChain({.targetDelay = 600ms});
    const auto helper = startHelper(*chain);
    ASSERT_TRUE(helper->probe(64, chain->targetAddress(), 32, 5000).answered);
    const auto stalled = [&](int timeoutMs, std::chrono::milliseconds resume) {
        const auto request =
            probe::requestLine({64, core::parseIpAddress(chain->targetAddress()).value(), 32,
                                std::chrono::milliseconds(timeoutMs)});
        EXPECT_TRUE(helper->process().writeLine(request));
        std::this_thread::sleep_for(100ms);
        helper->process().pause();
        std::this_thread::sleep_for(resume - 100ms);
        helper->process().resume();
        return parseReply(helper->process().readLine(std::chrono::milliseconds(timeoutMs) + 5s));
    };
    // The reply comes some 600 ms after the request, while the helper is stopped.
    EXPECT_FALSE(stalled(300, 900ms).answered);
    const Reply late = stalled(3000, 2000ms);
    ASSERT_TRUE(late.answered);
    EXPECT_GE(late.microseconds, 590000);
    EXPECT_LT(late.microseconds, 2000000);
}

TEST_P(ProbeInChain, MalformedLinesDoNotEndTheHelper) {
    const auto chain = makeChain({.routers = 1});
    const auto helper = startHelper(*chain);
    auto& process = helper->process();
    // An unknown word, a TTL of 0 and an address with a number above 255: three different reasons
    // to refuse a line.
    for (const char* bad : {"hello", "probe 0 10.0.1.2 32 100", "probe 1 10.0.1.999 32 100"}) {
        ASSERT_TRUE(process.writeLine(bad));
        const auto line = process.readLine(3s);
        ASSERT_TRUE(line);
        // rfind with position 0 looks at the very start only, so this asks whether the line begins
        // with "error ".
        EXPECT_EQ(line->rfind("error ", 0), 0u) << bad << " -> " << *line;
    }
    EXPECT_TRUE(helper->probe(2, chain->targetAddress(), 32, 3000).answered);
    process.closeInput();
    EXPECT_EQ(process.waitExit(5s), 0);
    EXPECT_EQ(process.errorOutput(), "");
}

TEST_P(ProbeInChain, OverLongLineIsOneRefusalAndSendsNothing) {
    using namespace std::string_literals;
    const auto chain = makeChain({.routers = 2});
    const auto helper = startHelper(*chain);
    auto& process = helper->process();
    // A tail that is a request of its own: had it been run, its answer (from the first router)
    // would come before the one to the probe below.
    const std::string tail = " probe 1 " + chain->targetAddress() + " 32 3000";
    // The s suffix keeps the zero byte in the string; as a plain C literal the text would end
    // there. In each line the tail starts beyond 300 bytes, behind the filler.
    for (const std::string& line : {std::string(300, 'x'), "\0"s + std::string(300, 'x') + tail,
                                    "probe\0"s + std::string(300, ' ') + tail}) {
        ASSERT_TRUE(process.writeLine(line));
        // One refusal per line. If the tail counted as a second request, its answer would turn up
        // at the next read and shift all that follow.
        EXPECT_EQ(process.readLine(3s), "error request too long");
    }
    const Reply reply = helper->probe(2, chain->targetAddress(), 32, 3000);
    EXPECT_EQ(reply.from, chain->routerAddresses()[1]);
}

// No single host answers these, so a trace to one would never complete: refused at once.
TEST_P(ProbeInChain, NonUnicastDestinationsAreRefusedUnsent) {
    const auto chain = makeChain({.routers = 1});
    const auto helper = startHelper(*chain);
    for (const char* destination :
         {"0.0.0.0", "0.1.2.3", "224.0.0.1", "239.1.2.3", "240.0.0.1", "255.255.255.255"}) {
        // The time-out is 5 seconds but the refusal must come within 2, which shows that the
        // helper did not send the probe and then wait in vain.
        const auto start = std::chrono::steady_clock::now();
        const Reply refused = helper->probe(1, destination, 32, 5000);
        EXPECT_FALSE(refused.answered) << destination;
        EXPECT_EQ(refused.unsent.rfind(std::string(destination) + " is not a unicast address", 0),
                  0u)
            << destination << ": " << refused.unsent;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << destination;
    }
    EXPECT_TRUE(helper->probe(2, chain->targetAddress(), 32, 3000).answered);
}

// Requests with time-out 0 as fast as a pipe carries them: the burst goes at once, the rest at
// 500 a second.
TEST_P(ProbeInChain, HeldToASteadyRateAfterABurst) {
    const auto chain = makeChain({.routers = 1});
    const auto helper = startHelper(*chain);
    auto& process = helper->process();
    constexpr int kAfterBurst = 500;
    const auto request =
        probe::requestLine({64, core::parseIpAddress(chain->targetAddress()).value(), 32,
                            std::chrono::milliseconds(0)});
    const auto start = std::chrono::steady_clock::now();
    // All requests are written before an answer is read, so the reading side does not slow them
    // down. What spacing there is between the answers then comes from the helper.
    for (int i = 0; i < probe::kProbeBurst + kAfterBurst; ++i)
        ASSERT_TRUE(process.writeLine(request));
    std::chrono::steady_clock::duration burst{};
    for (int i = 1; i <= probe::kProbeBurst + kAfterBurst; ++i) {
        ASSERT_TRUE(process.readLine(5s)) << "answer " << i;
        // The answer that completes the burst marks the time up to which no pacing should show.
        if (i == probe::kProbeBurst) burst = std::chrono::steady_clock::now() - start;
    }
    const auto all = std::chrono::steady_clock::now() - start;
    // Paced from the first probe, the burst alone would take 512 ms.
    EXPECT_LT(burst, 400ms);
    // 500 tokens at 2 ms, less the few that came back during the burst.
    EXPECT_GE(all, 900ms);
    // The 900 ms above allow for 50 tokens gained during the burst, as 450 tokens at 2 ms make 900
    // ms. This upper bound catches a helper that refills far too slowly.
    EXPECT_LT(all, 5s);
}

TEST_P(ProbeInChain, HoldsNoCapabilityOnceReady) {
    const auto chain = makeChain({.routers = 1});
    const auto helper = startHelper(*chain);
    // startHelper has already read the ready line, so the file shows the process as it is after
    // its sockets were opened.
    std::ifstream status("/proc/" + std::to_string(helper->process().pid()) + "/status");
    std::string line;
    int checked = 0;
    while (std::getline(status, line)) {
        for (const char* field : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
            if (line.rfind(field, 0) == 0) {
                // Sixteen zeros are an empty 64-bit capability mask.
                EXPECT_NE(line.find("0000000000000000"), std::string::npos) << line;
                ++checked;
            }
        }
        if (line.rfind("NoNewPrivs:", 0) == 0) {
            EXPECT_NE(line.find('1'), std::string::npos) << line;
            ++checked;
        }
    }
    // Four capability fields and NoNewPrivs. Without the count, a status file that could not be
    // opened would let the test pass with nothing checked.
    EXPECT_EQ(checked, 5);
}

TEST_P(ProbeInChain, HopsMatchTraceroute) {
    // 0 stands for a chain without a silent router, 2 for one whose second hop must show as a
    // star.
    for (const int silent : {0, 2}) {
        const auto chain = makeChain({.silentRouter = silent});
        std::string output;
        const auto traced = chain->tracerouteHops(&output);
        if (!traced) GTEST_SKIP() << "traceroute is not installed";
        const auto& expected = *traced;
        // The two lists are compared whole below, so traceroute must first have given one entry
        // for each hop of the chain.
        ASSERT_EQ(static_cast<int>(expected.size()), chain->hops()) << output;

        const auto helper = startHelper(*chain);
        std::vector<std::string> got;
        for (int ttl = 1; ttl <= chain->hops(); ++ttl) {
            const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 1000);
            got.push_back(reply.answered ? reply.from : "*");
        }
        EXPECT_EQ(got, expected) << "silent router " << silent << "\n" << output;
    }
}

// The lambda makes the socket kind the end of the test's name, so a failure shows which run it
// came from.
INSTANTIATE_TEST_SUITE_P(Sockets, ProbeInChain, ::testing::Values("ping", "raw"),
                         [](const auto& info) { return info.param; });

// The same helper over ICMPv6, in a chain of IPv6 alone.
class ProbeInIpv6Chain : public ProbeInChain {};

TEST_P(ProbeInIpv6Chain, EachRouterAnswersItsHopLimitAndTheTargetEchoes) {
    // With six routers the target is hop 7, the last one the loop asks for.
    const auto chain = makeChain({.routers = 6, .ipv6 = true});
    const auto helper = startHelper(*chain);
    const auto& routers = chain->routerAddresses();
    for (int ttl = 1; ttl <= 7; ++ttl) {
        const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 3000);
        ASSERT_TRUE(reply.answered) << "hop limit " << ttl;
        const bool router = ttl <= static_cast<int>(routers.size());
        EXPECT_EQ(reply.from, router ? routers[ttl - 1] : chain->targetAddress()) << ttl;
        // The named constants matter here, since ICMPv6 numbers its types differently: time
        // exceeded is 3 where IPv4 has 11, and an echo reply is 129 where IPv4 has 0.
        EXPECT_EQ(reply.type, router ? probe::kIcmp6TimeExceeded : probe::kIcmp6EchoReply) << ttl;
        EXPECT_EQ(reply.code, 0);
        EXPECT_GT(reply.microseconds, 0);
        EXPECT_LT(reply.microseconds, 3000000);
    }
    // The one helper serves IPv4 as well, here to the client's own loopback.
    const Reply loopback = helper->probe(64, "127.0.0.1", 32, 3000);
    EXPECT_TRUE(loopback.answered && loopback.from == "127.0.0.1" && loopback.type == 0);
    // Back to IPv6 after the IPv4 probe: the change of family must work in both directions.
    EXPECT_EQ(helper->probe(64, chain->targetAddress(), 32, 3000).type, probe::kIcmp6EchoReply);
}

// A large request leaves in fragments; the router quotes the first, behind its fragment header.
TEST_P(ProbeInIpv6Chain, DataSizesFromEmptyToFragmented) {
    const auto chain = makeChain({.routers = 2, .ipv6 = true});
    const auto helper = startHelper(*chain);
    // The IPv6 header takes 40 bytes instead of 20, so an MTU of 1500 leaves 1452 bytes of data,
    // and 1453 is the first size that is fragmented.
    for (const int size : {0, 1, 1452, 1453, 65000}) {
        const Reply echo = helper->probe(64, chain->targetAddress(), size, 3000);
        EXPECT_TRUE(echo.answered && echo.type == probe::kIcmp6EchoReply) << "size " << size;
        const Reply hop = helper->probe(2, chain->targetAddress(), size, 3000);
        EXPECT_TRUE(hop.answered && hop.type == probe::kIcmp6TimeExceeded &&
                    hop.from == chain->routerAddresses()[1])
            << "size " << size;
    }
}

TEST_P(ProbeInIpv6Chain, SilentRouterGivesNoneAndTheNextHopStillAnswers) {
    const auto chain = makeChain({.silentRouter = 2, .ipv6 = true});
    const auto helper = startHelper(*chain);
    EXPECT_EQ(helper->probe(1, chain->targetAddress(), 32, 3000).from, chain->routerAddresses()[0]);
    EXPECT_FALSE(helper->probe(2, chain->targetAddress(), 32, 500).answered);
    const Reply next = helper->probe(3, chain->targetAddress(), 32, 3000);
    EXPECT_EQ(next.from, chain->routerAddresses()[2]);
    EXPECT_EQ(next.type, probe::kIcmp6TimeExceeded);
}

TEST_P(ProbeInIpv6Chain, UnreachableRouteAnswersWithTypeOne) {
    const auto chain = makeChain({.unreachableAt = 3, .ipv6 = true});
    const auto helper = startHelper(*chain);
    // As with IPv4, the router without a route answers both for its own hop and for one far behind
    // it.
    for (const int ttl : {3, 9}) {
        const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 3000);
        EXPECT_EQ(reply.from, chain->routerAddresses()[2]) << "hop limit " << ttl;
        EXPECT_EQ(reply.type, probe::kIcmp6DestinationUnreachable) << "hop limit " << ttl;
        EXPECT_EQ(reply.code, 0) << "hop limit " << ttl;  // no route
    }
}

TEST_P(ProbeInIpv6Chain, SendsOfARoundAreInFlightTogetherEachAnsweredUnderItsId) {
    const auto chain = makeChain({.silentRouter = 2, .ipv6 = true});
    checkRoundInFlight(*startHelper(*chain), *chain, 3, 129);
}

TEST_P(ProbeInIpv6Chain, DuplicatedOrLateAnswersDoNotSpoilTheNextProbe) {
    {
        // The block ends the first helper and its chain before the second chain is built.
        const auto chain = makeChain({.duplicateErrorsAt = 2, .ipv6 = true});
        const auto helper = startHelper(*chain);
        for (int round = 1; round <= 3; ++round) {
            const Reply reply = helper->probe(2, chain->targetAddress(), 32, 2000);
            EXPECT_TRUE(reply.answered && reply.from == chain->routerAddresses()[1] &&
                        reply.type == probe::kIcmp6TimeExceeded)
                << "round " << round;
        }
    }
    const auto chain = makeChain({.targetDelay = 600ms, .ipv6 = true});
    const auto helper = startHelper(*chain);
    // This probe fills the neighbour caches, so that the times below hold little more than the
    // target's delay. It gets 5 seconds for that.
    ASSERT_TRUE(helper->probe(64, chain->targetAddress(), 32, 5000).answered);
    EXPECT_FALSE(helper->probe(64, chain->targetAddress(), 32, 300).answered);
    // The reply to the probe above arrives some 300 ms into this wait and must be passed over.
    const Reply next = helper->probe(64, chain->targetAddress(), 32, 3000);
    ASSERT_TRUE(next.answered);
    EXPECT_EQ(next.from, chain->targetAddress());
    EXPECT_GE(next.microseconds, 590000);
}

TEST_P(ProbeInIpv6Chain, OtherProgramsIcmpv6IsNotTakenForAnAnswer) {
    const auto chain = makeChain({.silentRouter = 2, .ipv6 = true});
    const auto helper = startHelper(*chain);
    auto pingArgv = chain->clientExecPrefix();
    pingArgv.insert(pingArgv.end(), {"ping", "-6", "-n", "-i", "0.05", chain->targetAddress()});
    LineProcess ping(pingArgv);
    ASSERT_TRUE(ping.readLine(3s));
    EXPECT_FALSE(helper->probe(2, chain->targetAddress(), 56, 1000).answered);
    const Reply echo = helper->probe(64, chain->targetAddress(), 56, 3000);
    EXPECT_TRUE(echo.answered && echo.type == probe::kIcmp6EchoReply);
}

TEST_P(ProbeInIpv6Chain, ForgedErrorsAreReadByTheAnswerTable) {
    const auto chain = makeChain({.routers = 1, .quietTarget = true, .ipv6 = true});
    const auto helper = startHelper(*chain);
    expectForgedRows(*chain, *helper, true,
                     {
                         {"packet too big", {"2", "0", "1280"}, "packet-too-big", 2, 0, 1280},
                         {"parameter problem", {"4", "1", "40"}, "parameter-problem", 4, 1, 0},
                         {"time exceeded from the target's own address",
                          {"3", "0", "0"},
                          "time-exceeded",
                          3,
                          0,
                          0},
                         {"time exceeded quoting the request behind a hop-by-hop header",
                          {"3", "0", "0", "hop-by-hop"},
                          "time-exceeded",
                          3,
                          0,
                          0},
                     });
}

// fe80::/64 is on every link: the zone says which, and the answer comes back with it.
TEST_P(ProbeInIpv6Chain, LinkLocalNeighbourAnswersWithItsZone) {
    const auto chain = makeChain({.routers = 1, .ipv6 = true});
    const auto helper = startHelper(*chain);
    // A hop limit of 1 is enough, since the neighbour is itself the destination and does not
    // forward the request. It therefore echoes instead of reporting time exceeded.
    const Reply echo = helper->probe(1, NetnsChain::kFirstRouterLinkLocal, 32, 3000);
    EXPECT_TRUE(echo.answered && echo.type == probe::kIcmp6EchoReply);
    EXPECT_EQ(echo.from, NetnsChain::kFirstRouterLinkLocal);
    // An interface that does not exist has to give a reason at once. A silent time-out would leave
    // unsent empty.
    EXPECT_NE(helper->probe(1, "fe80::2%nosuch0", 32, 3000).unsent, "");
}

TEST_P(ProbeInIpv6Chain, AddressesNoProbeCanReachAreRefusedUnsent) {
    const auto chain = makeChain({.routers = 1, .ipv6 = true});
    const auto helper = startHelper(*chain);
    const struct {
        const char* destination;
        const char* reason;  // how it starts
    } cases[] = {
        {"::", ":: is not a unicast address"},
        {"ff02::1", "ff02::1 is not a unicast address"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1 is an IPv4-mapped address"},
        {"fe80::2", "fe80::2 is a link-local address"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Reply refused = helper->probe(1, c.destination, 32, 5000);
        EXPECT_FALSE(refused.answered) << c.destination;
        EXPECT_EQ(refused.unsent.rfind(c.reason, 0), 0u) << c.destination << ": " << refused.unsent;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.destination;
    }
    // The refusals must leave the helper in working order: with one router, hop 2 is the target.
    EXPECT_TRUE(helper->probe(2, chain->targetAddress(), 32, 3000).answered);
}

TEST_P(ProbeInIpv6Chain, HopsMatchTraceroute) {
    for (const int silent : {0, 2}) {
        const auto chain = makeChain({.routers = 6, .silentRouter = silent, .ipv6 = true});
        std::string output;
        const auto traced = chain->tracerouteHops(&output);
        if (!traced) GTEST_SKIP() << "traceroute is not installed";
        ASSERT_EQ(static_cast<int>(traced->size()), chain->hops()) << output;

        const auto helper = startHelper(*chain);
        std::vector<std::string> got;
        for (int ttl = 1; ttl <= chain->hops(); ++ttl) {
            const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 1000);
            got.push_back(reply.answered ? reply.from : "*");
        }
        EXPECT_EQ(got, *traced) << "silent router " << silent << "\n" << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Sockets, ProbeInIpv6Chain, ::testing::Values("ping", "raw"),
                         [](const auto& info) { return info.param; });

// Which socket the helper opens, by user, socket option and the namespace's ping range.
TEST(ProbeSocketChoice, OpensWhatIsPermittedAndExplainsTheRest) {
    if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        std::string pingRange;
        std::string asUser;  // empty: root
        std::string socket;
        std::string firstLine;  // what the line starts with
    };
    // Serves as user id and as group id, so the ping range is checked against this group.
    const std::string nobody = "65534";
    // Root could open either socket in the first case, so "ready ping" shows that ping comes first
    // when both are possible. With "1 0" root falls back to raw, unless ping was asked for by
    // name; an ordinary user is left with neither.
    const Case cases[] = {
        {kAllGroups, "", "auto", "ready ping"},
        {"1 0", "", "", "ready raw"},
        {"1 0", "", "ping", "error ICMP is not permitted"},
        {kAllGroups, nobody, "", "ready ping"},
        {"1 0", nobody, "auto", "error ICMP is not permitted"},
        {kAllGroups, nobody, "raw", "error ICMP is not permitted"},
        {"1 0", "", "udp", "error usage"},
    };
    const PublicCopy copy;
    ASSERT_TRUE(copy.ok());
    // One chain serves all the cases, so each sets the range anew before it starts its helper and
    // does not depend on the one before.
    const NetnsChain chain({.routers = 1});
    for (const auto& c : cases) {
        SCOPED_TRACE("range \"" + c.pingRange + "\" user \"" + c.asUser + "\" socket \"" +
                     c.socket + "\"");
        chain.setSysctl(chain.clientNamespace(), "net.ipv4.ping_group_range", c.pingRange);
        Helper helper(chain, c.socket, c.asUser, copy.path());
        const auto line = helper.firstLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->rfind(c.firstLine, 0), 0u) << *line;
        if (c.firstLine.rfind("error", 0) == 0) {
            // A helper that cannot start ends by itself with status 1, without waiting for its
            // input to close.
            EXPECT_EQ(helper.process().waitExit(5s), 1);
        }
        if (c.firstLine == "error ICMP is not permitted") {
            // The advice has to name the file that was really run, here the copy, so that the
            // command can be used as it stands. The line must also mention the other way out, the
            // ping group range.
            EXPECT_NE(line->find("setcap cap_net_raw+ep " + copy.path()), std::string::npos)
                << *line;
            EXPECT_NE(line->find("ping_group_range"), std::string::npos) << *line;
        }
    }
}

// The installed case: an ordinary user runs a copy that carries cap_net_raw as a file
// capability; the helper takes the raw sockets and then holds nothing.
TEST(ProbeFileCapability, OrdinaryUserGetsRawSocketAndKeepsNoCapability) {
    if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    const PublicCopy copy;
    ASSERT_TRUE(copy.ok());
    std::string output;
    // The capability belongs to the file and is set after the copying, since a plain cp does not
    // carry it over. Where the file system or the user's rights do not allow it, the test is
    // skipped.
    if (testnet::runCommand({"setcap", "cap_net_raw+ep", copy.path()}, &output) != 0) {
        GTEST_SKIP() << "setcap does not work here: " << output;
    }
    std::string options;
    // The exit status is ignored on purpose of the check below: without findmnt the options stay
    // empty and the test simply goes on.
    testnet::runCommand({"findmnt", "-no", "OPTIONS", "-T", copy.path()}, &options);
    if (options.find("nosuid") != std::string::npos) {
        GTEST_SKIP() << "/tmp is mounted nosuid, where file capabilities have no effect";
    }
    // ICMP and ICMPv6 alike, through the raw sockets of the one capability.
    for (const bool ipv6 : {false, true}) {
        SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
        const NetnsChain chain({.routers = 1, .ipv6 = ipv6});
        auto argv = chain.clientExecPrefix();
        argv.insert(argv.end(),
                    {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy.path()});
        LineProcess helper(argv);
        // The ping range is left as the new namespace has it. The kernel's default "1 0" admits no
        // group, so only the raw socket remains.
        EXPECT_EQ(helper.readLine(5s), "ready raw");
        std::ifstream status("/proc/" + std::to_string(helper.pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("CapEff:", 0) == 0 || line.rfind("CapPrm:", 0) == 0) {
                EXPECT_NE(line.find("0000000000000000"), std::string::npos) << line;
            }
        }
        // Sent after the capabilities are gone. Linux asks for cap_net_raw when a raw socket is
        // opened, not when it is used, so the probe must still work.
        ASSERT_TRUE(helper.writeLine(
            probe::requestLine({1, core::parseIpAddress(chain.targetAddress()).value(), 32,
                                std::chrono::milliseconds(3000)})));
        const Reply reply = parseReply(helper.readLine(6s));
        EXPECT_EQ(reply.from, chain.routerAddresses()[0]);
        EXPECT_EQ(reply.type, ipv6 ? probe::kIcmp6TimeExceeded : 11);
    }
}

// UDP and TCP probes of both families, through chains whose target drops echo requests.
struct TransportCase {
    std::string method;  // "udp" or "tcp"
    bool ipv6;
};

void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.method << (c.ipv6 ? " over IPv6" : " over IPv4");
}

class TransportProbeInChain : public ::testing::TestWithParam<TransportCase> {
  protected:
    void SetUp() override {
        if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    }

    std::unique_ptr<NetnsChain> makeChain(ChainOptions options = {}) {
        options.ipv6 = GetParam().ipv6;
        options.dropEcho = true;
        return std::make_unique<NetnsChain>(options);
    }

    std::unique_ptr<Helper> startHelper(const NetnsChain& chain, const std::string& method = "") {
        const std::string chosen = method.empty() ? GetParam().method : method;
        auto helper = std::make_unique<Helper>(chain, "", "", OSTRELLE_PROBE_PATH,
                                               chosen == "icmp" ? "" : chosen);
        EXPECT_EQ(helper->firstLine(), chosen == "udp" ? "ready udp" : "ready raw");
        return helper;
    }

    bool udp() const { return GetParam().method == "udp"; }
    // How the target says it was reached: UDP's port unreachable, TCP's reset of a closed port.
    std::string reachedKind() const { return udp() ? "port-unreachable" : "reset"; }
    // The port HopsMatchTraceroute probes, UDP's default and the web's TLS, and traceroute's
    // options for the same probes.
    int comparedPort() const { return udp() ? 33434 : 443; }
    std::vector<std::string> tracerouteMethod() const {
        return {udp() ? "-U" : "-T", "-p", std::to_string(comparedPort())};
    }
};

TEST_P(TransportProbeInChain, ReachesATargetThatDropsEchoRequests) {
    const auto chain = makeChain();
    const auto helper = startHelper(*chain);
    const auto& routers = chain->routerAddresses();
    for (int ttl = 1; ttl <= chain->hops() + 2; ++ttl) {
        SCOPED_TRACE("ttl " + std::to_string(ttl));
        const Reply reply = helper->probe(ttl, chain->targetAddress(), 32, 3000);
        ASSERT_TRUE(reply.answered);
        const bool router = ttl <= static_cast<int>(routers.size());
        EXPECT_EQ(reply.from, router ? routers[ttl - 1] : chain->targetAddress());
        EXPECT_EQ(reply.kind, router ? "time-exceeded" : reachedKind());
        EXPECT_GT(reply.microseconds, 0);
    }
    // A helper sends its own method alone: it opened no other's sockets.
    const std::string other = udp() ? "tcp" : "udp";
    ASSERT_TRUE(helper->process().writeLine("probe 1 " + chain->targetAddress() +
                                            " 32 1000 method=" + other));
    EXPECT_EQ(helper->process().readLine(3s),
              "error this helper sends " + GetParam().method + " probes (--method)");
    // Where ICMP gets no further than the last router.
    const auto icmp = startHelper(*chain, "icmp");
    EXPECT_FALSE(icmp->probe(chain->hops(), chain->targetAddress(), 32, 500).answered);
    EXPECT_EQ(icmp->probe(chain->hops() - 1, chain->targetAddress(), 32, 3000).from,
              routers.back());
}

// The same hops as traceroute's probes of the same method and port, through a silent router, a
// router that drops UDP and to a target behind a DNAT.
TEST_P(TransportProbeInChain, HopsMatchTraceroute) {
    const struct {
        const char* name;
        ChainOptions options;
    } chains[] = {
        {"clean", {}},
        {"router 2 silent", {.silentRouter = 2}},
        {"router 2 drops UDP", {.udpDroppedAt = 2}},
        {"target behind DNAT", {.dnat = true}},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c.name);
        const auto chain = makeChain(c.options);
        const std::string destination =
            c.options.dnat ? chain->dnatAddress() : chain->targetAddress();
        std::string output;
        const auto traced = chain->tracerouteHops(&output, tracerouteMethod(), destination);
        if (!traced) GTEST_SKIP() << "traceroute is not installed";
        const auto helper = startHelper(*chain);
        std::vector<std::string> got;
        Reply last;
        for (int ttl = 1; ttl <= static_cast<int>(traced->size()); ++ttl) {
            last = helper->probe(ttl, destination, 32, 1000, comparedPort());
            got.push_back(last.answered ? last.from : "*");
        }
        EXPECT_EQ(got, *traced) << output;
        const bool dropped = udp() && c.options.udpDroppedAt;
        EXPECT_EQ(last.kind, dropped ? "" : reachedKind());
        if (!dropped) {
            EXPECT_EQ(last.from, destination);
        }
    }
}

TEST_P(TransportProbeInChain, DuplicatedAnswerDoesNotSpoilTheNextProbe) {
    const auto chain = makeChain({.duplicateErrorsAt = 2});
    const auto helper = startHelper(*chain);
    for (int round = 1; round <= 3; ++round) {
        const Reply reply = helper->probe(2, chain->targetAddress(), 32, 2000);
        EXPECT_TRUE(reply.answered && reply.from == chain->routerAddresses()[1] &&
                    reply.kind == "time-exceeded")
            << "round " << round;
        const Reply reached = helper->probe(64, chain->targetAddress(), 32, 2000);
        EXPECT_EQ(reached.kind, reachedKind()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, TransportProbeInChain,
                         ::testing::Values(TransportCase{"udp", false}, TransportCase{"udp", true},
                                           TransportCase{"tcp", false}, TransportCase{"tcp", true}),
                         [](const auto& info) {
                             return info.param.method + (info.param.ipv6 ? "6" : "4");
                         });

// A port that takes connections answers the SYN with a SYN-ACK; the helper's host resets it, so
// the target's listener never sees a connection and keeps no half-open one.
TEST(TcpProbeInChain, SynAckIsReachedAndNoConnectionIsMade) {
    if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    for (const bool v6 : {false, true}) {
        SCOPED_TRACE(v6 ? "IPv6" : "IPv4");
        const NetnsChain chain({.routers = 2, .ipv6 = v6, .dropEcho = true});
        int listener = -1;
        chain.callIn(chain.targetNamespace(), [&] {
            listener =
                ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in6 any6{};
            any6.sin6_family = AF_INET6;
            any6.sin6_port = htons(80);
            sockaddr_in any4{};
            any4.sin_family = AF_INET;
            any4.sin_port = htons(80);
            const auto* any = v6 ? reinterpret_cast<const sockaddr*>(&any6)
                                 : reinterpret_cast<const sockaddr*>(&any4);
            ASSERT_EQ(::bind(listener, any, v6 ? sizeof any6 : sizeof any4), 0);
            ASSERT_EQ(::listen(listener, 8), 0);
        });
        Helper helper(chain, "", "", OSTRELLE_PROBE_PATH, "tcp");
        EXPECT_EQ(helper.firstLine(), "ready raw");
        for (int round = 1; round <= 3; ++round) {
            const Reply reply = helper.probe(64, chain.targetAddress(), 32, 3000);
            EXPECT_EQ(reply.kind, "syn-ack") << "round " << round;
            EXPECT_EQ(reply.from, chain.targetAddress()) << "round " << round;
        }
        // A half-open connection would wait some 30 s for the handshake's last ACK.
        std::string halfOpen = "?";
        for (int i = 0; i < 50 && !halfOpen.empty(); ++i) {
            chain.runIn(chain.targetNamespace(), {"ss", "-Htn", "state", "syn-recv"}, &halfOpen);
            if (!halfOpen.empty()) std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(halfOpen, "");
        EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
        ::close(listener);
    }
}

// UDP needs no privilege; TCP SYNs need a raw socket, and a user without one is told how.
TEST(TransportProbePermissions, UdpNeedsNoneAndTcpNamesTheCapability) {
    if (const auto why = NetnsChain::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    const PublicCopy copy;
    ASSERT_TRUE(copy.ok());
    const NetnsChain chain({.routers = 1});
    // Not even ping sockets: the ICMP helper could not start.
    chain.setSysctl(chain.clientNamespace(), "net.ipv4.ping_group_range", "1 0");
    Helper udp(chain, "", "65534", copy.path(), "udp");
    EXPECT_EQ(udp.firstLine(), "ready udp");
    EXPECT_EQ(udp.probe(64, chain.targetAddress(), 32, 3000).kind, "port-unreachable");

    Helper tcp(chain, "", "65534", copy.path(), "tcp");
    const auto line = tcp.firstLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("error TCP SYN probes need a raw socket", 0), 0u) << *line;
    EXPECT_NE(line->find("setcap cap_net_raw+ep " + copy.path()), std::string::npos) << *line;
    EXPECT_EQ(line->find("ping_group_range"), std::string::npos) << *line;
    EXPECT_EQ(tcp.process().waitExit(5s), 1);
}

}  // namespace

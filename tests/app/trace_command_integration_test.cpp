// `ostrelle --trace` as a whole program inside chains of network namespaces of both families,
// with no display variable set: its JSON and CSV hops against traceroute's, its text against the
// window's report of the same chain, hop names, the TTL limit, a name that does not resolve, and
// Ctrl+C in the middle of a trace.
#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/net/netns_chain.h"
#include "tests/net/process.h"
#include "tests/support/python_csv.h"

namespace {

using testnet::ChainOptions;
using testnet::NetnsChain;

struct Finished {
    int status = -1;
    std::string out, err;
};

// argv in the chain's client namespace, with the display variables unset as over SSH or in a
// container.
std::vector<std::string> inClient(const NetnsChain& chain, const std::vector<std::string>& argv) {
    std::vector<std::string> all = chain.clientExecPrefix();
    all.insert(all.end(),
               {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

class TraceCommand : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (const std::string why = NetnsChain::unavailableReason(); !why.empty())
            GTEST_SKIP() << why;
    }
    ChainOptions options(ChainOptions o = {}) const {
        o.ipv6 = GetParam();
        return o;
    }
    // `ostrelle args...` in the chain's client namespace.
    static Finished ostrelle(const NetnsChain& chain, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {OSTRELLE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        Finished run;
        run.status = testnet::runCommand(inClient(chain, argv), &run.out, &run.err);
        return run;
    }
    // `ostrelle args...` as from a terminal, sent Ctrl+C a second after its start (to the whole
    // foreground process group), with what the test looks at in the running process done just
    // before: what it printed, once it has ended with status 0.
    static void ctrlCAfterASecond(const NetnsChain& chain, const std::vector<std::string>& args,
                                  std::string& out,
                                  const std::function<void(int pid)>& beforeCtrlC = {}) {
        std::vector<std::string> argv = {OSTRELLE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        argv = inClient(chain, argv);
        argv.insert(argv.begin(), "setsid");
        testnet::LineProcess process(argv);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (beforeCtrlC) beforeCtrlC(process.pid());
        ASSERT_EQ(::kill(-process.pid(), SIGINT), 0);
        const auto status = process.waitExit(std::chrono::seconds(3));
        ASSERT_TRUE(status) << "still running after Ctrl+C";
        EXPECT_EQ(*status, 0) << process.errorOutput();
        while (const auto line = process.readLine(std::chrono::milliseconds(500)))
            out += *line + "\n";
    }
    // traceroute's hops: an address, or "*" for a silent one.
    static std::vector<std::string> tracerouteHops(const NetnsChain& chain) {
        std::string output;
        const auto hops = chain.tracerouteHops(&output);
        EXPECT_TRUE(hops) << "traceroute is not installed";
        return hops.value_or(std::vector<std::string>{});
    }
};

QJsonObject document(const Finished& run) {
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    return d.object();
}

// The answering address of each hop of a JSON document, "*" for a silent one.
std::vector<std::string> jsonHops(const QJsonObject& d) {
    std::vector<std::string> hops;
    for (const QJsonValue& hop : d["hops"].toArray()) {
        const QJsonArray hosts = hop.toObject()["hosts"].toArray();
        hops.push_back(hosts.isEmpty() ? "*"
                                       : hosts[0].toObject()["address"].toString().toStdString());
    }
    return hops;
}

TEST_P(TraceCommand, JsonHopsAreTraceroutesThroughASilentRouter) {
    NetnsChain chain(options({.silentRouter = 2}));
    const Finished run = ostrelle(chain, {"--trace", chain.targetAddress(), "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const QJsonObject d = document(run);

    EXPECT_EQ(jsonHops(d), tracerouteHops(chain)) << run.out;
    EXPECT_EQ(d["target"].toObject()["address"].toString().toStdString(), chain.targetAddress());
    EXPECT_EQ(d["target"].toObject()["family"], GetParam() ? "ipv6" : "ipv4");
    EXPECT_EQ(d["end"].toObject()["kind"], "reached");
    const QJsonObject silent = d["hops"].toArray()[1].toObject();
    EXPECT_EQ(silent["sent"], 3);
    EXPECT_EQ(silent["loss_pct"], 100);
    const QJsonObject first = d["hops"].toArray()[0].toObject()["hosts"].toArray()[0].toObject();
    EXPECT_GT(first["last_ms"].toDouble(), 0.0);
    EXPECT_LT(first["last_ms"].toDouble(), 100.0);
}

// Where the target drops echo requests, UDP and TCP probes reach it, as traceroute's do, in a
// single trace and in the monitor's rounds.
TEST_P(TraceCommand, UdpAndTcpReachATargetThatDropsEchoAsTraceroutesDo) {
    NetnsChain chain(options({.routers = 3, .dropEcho = true}));
    const struct {
        const char* probe;
        const char* port;
        std::vector<std::string> traceroute;
    } cases[] = {{"udp", "33434", {"-U", "-p", "33434"}}, {"tcp", "443", {"-T", "-p", "443"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probe);
        const Finished run = ostrelle(chain, {"--trace", chain.targetAddress(), "--probe", c.probe,
                                              "--port", c.port, "--format", "json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject d = document(run);
        std::string output;
        const auto traced = chain.tracerouteHops(&output, c.traceroute);
        ASSERT_TRUE(traced) << "traceroute is not installed";
        EXPECT_EQ(jsonHops(d), *traced) << run.out << output;
        EXPECT_EQ(jsonHops(d).back(), chain.targetAddress());
        EXPECT_EQ(d["end"].toObject()["kind"], "reached");
        const QJsonObject probe = d["probe"].toObject();
        EXPECT_EQ(probe["method"], c.probe);
        EXPECT_EQ(probe["port"].toInt(), std::stoi(c.port));
        // The monitor's rounds probe the same way.
        const Finished rounds =
            ostrelle(chain, {"--trace", chain.targetAddress(), "--probe", c.probe, "--port", c.port,
                             "--rounds", "3", "--interval", "0.1", "--format", "json"});
        ASSERT_EQ(rounds.status, 0) << rounds.err;
        const QJsonObject r = document(rounds);
        EXPECT_EQ(jsonHops(r), *traced) << rounds.out;
        EXPECT_EQ(r["end"].toObject()["kind"], "reached");
        EXPECT_EQ(r["probe"].toObject()["method"], c.probe);
    }
}

TEST_P(TraceCommand, CsvHopsAreTraceroutesAndMaxTtlCutsThemShort) {
    NetnsChain chain(options());
    const Finished run = ostrelle(chain, {"--format=csv", "--trace", chain.targetAddress()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = test::pythonCsvRows(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][1], "address");
    std::vector<std::string> hops;
    for (std::size_t r = 1; r < rows.size(); ++r) hops.push_back(rows[r][1].toStdString());
    EXPECT_EQ(hops, tracerouteHops(chain)) << run.out;

    const Finished limited =
        ostrelle(chain, {"--trace", chain.targetAddress(), "--format", "json", "--max-ttl", "2"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    const QJsonObject d = document(limited);
    EXPECT_EQ(jsonHops(d), (std::vector<std::string>{hops[0], hops[1]}));
    EXPECT_EQ(d["end"].toObject()["kind"], "ttl_limit");
}

// The text is what the window's report shows for the same chain, its last line ended.
TEST_P(TraceCommand, TextIsTheWindowsReport) {
    NetnsChain chain(options({.routers = 3}));
    const Finished run = ostrelle(chain, {"--trace", chain.targetAddress()});
    ASSERT_EQ(run.status, 0) << run.err;

    const auto window = inClient(
        chain, {OSTRELLE_TRACE_RUN, "--probe", OSTRELLE_PROBE_PATH, chain.targetAddress()});
    std::string shown, errors;
    ASSERT_EQ(testnet::runCommand(window, &shown, &errors), 0) << errors;
    // trace_run prints the report and a line break, then the other fields.
    const std::size_t end = shown.find("\nText1: ");
    ASSERT_NE(end, std::string::npos) << shown;
    EXPECT_EQ(run.out, shown.substr(0, end + 1));
    EXPECT_TRUE(run.out.ends_with("\n\nTrace Route Complete\n")) << run.out;
}

TEST_P(TraceCommand, NamesComeFromTheResolverAsTheWindowsDo) {
    NetnsChain chain(options({.routers = 2}));
    const auto& routers = chain.routerAddresses();
    chain.setHosts(chain.clientNamespace(), "127.0.0.1 localhost\n" + routers[0] +
                                                " r1.lab.test\n" + routers[1] + " r2.lab.test\n");
    const Finished run =
        ostrelle(chain, {"--trace", chain.targetAddress(), "--names", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray hops = document(run)["hops"].toArray();
    ASSERT_EQ(hops.size(), 3);
    const auto name = [&](int i) -> QJsonValue {
        return hops[i].toObject()["hosts"].toArray()[0].toObject()["name"];
    };
    EXPECT_EQ(name(0), "r1.lab.test");
    EXPECT_EQ(name(1), "r2.lab.test");
    EXPECT_EQ(name(2), QJsonValue::Null);

    const Finished text = ostrelle(chain, {"--trace", chain.targetAddress(), "--names"});
    EXPECT_NE(text.out.find("\t" + routers[0] + " (r1.lab.test)\n"), std::string::npos) << text.out;
}

TEST_P(TraceCommand, NameThatDoesNotResolveExitsOneWithTheReasonAndPrintsNothing) {
    NetnsChain chain(options({.routers = 1}));
    // Nothing answers DNS in the namespace: the lookup fails at once.
    chain.setResolvConf(chain.clientNamespace(), "nameserver 127.0.0.1\n");
    for (const char* format : {"text", "json"}) {
        const Finished run =
            ostrelle(chain, {"--trace", "no-such-host.invalid", "--format", format});
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_EQ(run.out, "") << format;
        EXPECT_EQ(run.err, "ostrelle: Unable to resolve the host name\n") << format;
    }
}

// No single host answers a multicast address: the trace cannot run, and says why.
TEST_P(TraceCommand, AddressThatCannotBeProbedExitsOneWithTheReason) {
    NetnsChain chain(options({.routers = 1}));
    const std::string multicast = GetParam() ? "ff02::1" : "224.0.0.1";
    const std::string range = GetParam() ? "ff00::/8" : "224.0.0.0/4";
    const Finished run = ostrelle(chain, {"--trace", multicast, "--format", "json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ostrelle: Unable to send the echo request: " + multicast +
                           " is not a unicast address (" + range + " is multicast)\n");
}

// A user who may open ICMP sockets (root, or a group of the ping range) traces through its own;
// one who may not, through the helper, whose advice names it. Who opens them reads the answers
// with no capability left.
TEST_P(TraceCommand, OpensItsOwnSocketsWhereTheUserMayElseAsksTheHelper) {
    NetnsChain chain(options({.routers = 2}));
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
    const auto run = [&](const std::string& range, bool nobody) {
        chain.setSysctl(chain.clientNamespace(), "net.ipv4.ping_group_range", range);
        std::vector<std::string> argv = nobody ? asNobody : std::vector<std::string>{};
        argv.insert(argv.end(),
                    {OSTRELLE_PROGRAM, "--trace", chain.targetAddress(), "--format", "json"});
        Finished done;
        done.status = testnet::runCommand(inClient(chain, argv), &done.out, &done.err);
        return done;
    };
    for (const bool nobody : {false, true}) {
        SCOPED_TRACE(nobody ? "nobody, every group may ping" : "root");
        const Finished traced = run("0 2147483647", nobody);
        ASSERT_EQ(traced.status, 0) << traced.err;
        EXPECT_EQ(jsonHops(document(traced)), tracerouteHops(chain));
    }
    const Finished refused = run("1 0", true);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("ostrelle: Unable to Open an Icmp File Handle\n"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("setcap cap_net_raw+ep " OSTRELLE_PROBE_PATH), std::string::npos)
        << refused.err;
}

// As from a terminal: Ctrl+C reaches the whole foreground process group.
TEST_P(TraceCommand, CtrlCStopsTheTraceAndPrintsWhatItFound) {
    NetnsChain chain(options({.silentRouter = 2}));
    // Router 1 answers at once; the silent one keeps the trace waiting for 7.2 s.
    const auto holdsNoCapability = [](int pid) {
        // Root's trace opened its own sockets, and waits for answers with no capability left.
        std::ifstream credentials("/proc/" + std::to_string(pid) + "/status");
        int capabilitySets = 0;
        for (std::string line; std::getline(credentials, line);) {
            if (line.rfind("CapEff:", 0) != 0 && line.rfind("CapPrm:", 0) != 0) continue;
            ++capabilitySets;
            EXPECT_NE(line.find("0000000000000000"), std::string::npos) << line;
        }
        EXPECT_EQ(capabilitySets, 2);
    };
    std::string out;
    ASSERT_NO_FATAL_FAILURE(ctrlCAfterASecond(
        chain, {"--trace", chain.targetAddress(), "--format", "json"}, out, holdsNoCapability));
    const QJsonObject d = document({0, out, ""});
    EXPECT_EQ(d["end"].toObject()["kind"], "stopped") << out;
    const std::vector<std::string> hops = jsonHops(d);
    ASSERT_FALSE(hops.empty()) << out;
    EXPECT_EQ(hops[0], chain.routerAddresses()[0]);
}

// Rounds as the route monitor runs them, with no display: one document of every hop's figures,
// the same hops as traceroute finds, a name for each router, and Ctrl+C mid-way.
TEST_P(TraceCommand, RoundsPrintEveryHopsFiguresOnce) {
    NetnsChain chain(options({.routers = 3, .silentRouter = 2}));
    const auto& routers = chain.routerAddresses();
    chain.setHosts(chain.clientNamespace(),
                   "127.0.0.1 localhost\n" + routers[0] + " r1.lab.test\n");
    const Finished run = ostrelle(chain, {"--trace", chain.targetAddress(), "--rounds", "5",
                                          "--interval", "0.1", "--format", "json", "--names"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const QJsonObject d = document(run);
    EXPECT_EQ(d["rounds"], 5);
    EXPECT_EQ(d["end"].toObject()["kind"], "reached");
    EXPECT_EQ(jsonHops(d), tracerouteHops(chain));
    for (const QJsonValue& hop : d["hops"].toArray()) {
        const QJsonObject h = hop.toObject();
        EXPECT_EQ(h["sent"], 5) << h["ttl"].toInt();
        EXPECT_EQ(h["received"], h["ttl"] == 2 ? 0 : 5) << h["ttl"].toInt();
    }
    EXPECT_EQ(d["hops"].toArray()[0].toObject()["hosts"].toArray()[0].toObject()["name"],
              "r1.lab.test");

    const Finished text = ostrelle(chain, {"--trace", chain.targetAddress(), "--rounds", "2",
                                           "--interval", "0.1", "--max-ttl", "2"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("  1.|-- " + routers[0]), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  2.|-- ???"), std::string::npos) << text.out;
    EXPECT_TRUE(text.out.ends_with(", ttl_limit, after 2 rounds\n")) << text.out;
}

TEST_P(TraceCommand, CtrlCEndsTheRoundsAndPrintsWhatTheyFound) {
    NetnsChain chain(options({.routers = 2}));
    std::string out;
    ASSERT_NO_FATAL_FAILURE(ctrlCAfterASecond(chain,
                                              {"--trace", chain.targetAddress(), "--rounds", "1000",
                                               "--interval", "0.1", "--format", "json"},
                                              out));
    const QJsonObject d = document({0, out, ""});
    EXPECT_EQ(d["end"].toObject()["kind"], "stopped") << out;
    EXPECT_GT(d["rounds"].toInt(), 3) << out;
    EXPECT_EQ(d["hops"].toArray().size(), 3) << out;
}

INSTANTIATE_TEST_SUITE_P(Families, TraceCommand, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IPv6" : "IPv4"; });

}  // namespace

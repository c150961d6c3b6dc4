// The kernel's routes, links and addresses turned into the flag word, and the Linux source's
// proxy and remote access bits from a given environment and program directories.
#include "connection/kernel_connected_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using connection::ConnectedState;
using connection::Environment;
using connection::KernelAddress;
using connection::KernelLink;
using connection::KernelView;
using connection::LinkKind;

// Checks connection state in two stages. Hand-built KernelView values go straight to
// stateOfKernel, which shows how routes, links and addresses become a result, a flag word and the
// whole mark. After that, query() runs KernelConnectedState on replaced sources with the kernel
// part held constant, so a changed bit can only come from the environment or the program
// directories given. ProgramDir puts a real file on disk for the cases that depend on file type
// and permissions.
core::IpAddress ip(const char* text) { return core::parseIpAddress(text).value(); }

constexpr int kLo = 1, kEth = 2, kPpp = 3, kTun = 4;
// The two booleans are switched on and has carrier, in that order. They are separate because a
// link without carrier loses its routes but keeps its addresses in the count, while a link
// switched off loses both.
constexpr KernelLink kLoopback{kLo, LinkKind::Loopback, true, true};
constexpr KernelLink kEthernet{kEth, LinkKind::Other, true, true};
constexpr KernelLink kEthernetNoCarrier{kEth, LinkKind::Other, true, false};
constexpr KernelLink kEthernetDown{kEth, LinkKind::Other, false, false};
constexpr KernelLink kModem{kPpp, LinkKind::Modem, true, true};
constexpr KernelLink kTunnel{kTun, LinkKind::Other, true, true};
const std::vector<KernelAddress> kLoopbackAddresses{{kLo, ip("127.0.0.1")}, {kLo, ip("::1")}};

// Loopback addresses are mixed into most views to show that they never earn the 0x40 bit by
// themselves.
std::vector<KernelAddress> loopbackAnd(std::vector<KernelAddress> more) {
    more.insert(more.begin(), kLoopbackAddresses.begin(), kLoopbackAddresses.end());
    return more;
}

TEST(StateOfKernel, RoutesLinksAndAddressesGiveResultAndFlags) {
    struct Case {
        const char* what;
        KernelView view;
        ConnectedState expected;
    };
    const auto global = loopbackAnd({{kEth, ip("10.0.0.1")}, {kEth, ip("fe80::1")}});
    const Case cases[] = {
        {"no route of either family", {{kLoopback, kEthernet}, global}, {0, 0x40}},
        {"IPv4 route through Ethernet", {{kLoopback, kEthernet}, global, kEth}, {1, 0x42}},
        {"IPv6 route alone", {{kLoopback, kEthernet}, global, {}, kEth}, {1, 0x42}},
        {"IPv4 through a modem, IPv6 through Ethernet",
         {{kLoopback, kEthernet, kModem}, global, kPpp, kEth},
         {1, 0x43}},
        {"a tunnel is any other kind of link", {{kLoopback, kTunnel}, {}, kTun, kTun}, {1, 0x02}},
        // The kernel keeps routes over a link that has lost its carrier.
        {"route over a link without carrier",
         {{kLoopback, kEthernetNoCarrier}, global, kEth, kEth},
         {0, 0x40}},
        {"route over a link without carrier, the other family's over one with it",
         {{kLoopback, kEthernetNoCarrier, kModem}, global, kEth, kPpp},
         {1, 0x41}},
        {"route over a link switched off", {{kLoopback, kEthernetDown}, global, kEth}, {0, 0x20}},
        {"route over a link the dump did not list", {{kLoopback}, {}, kEth}, {0, 0x20}},
        {"only an IPv6 link-local address",
         {{kLoopback, kEthernet}, loopbackAnd({{kEth, ip("fe80::1")}}), kEth},
         {1, 0x02}},
        {"only an IPv4 link-local address",
         {{kLoopback, kEthernet}, loopbackAnd({{kEth, ip("169.254.7.1")}}), kEth},
         {1, 0x02}},
        {"a global IPv6 address",
         {{kLoopback, kEthernet}, loopbackAnd({{kEth, ip("fd00::1")}})},
         {0, 0x40}},
        {"addresses of a link switched off do not count",
         {{kLoopback, kEthernetDown, kModem}, global, kPpp},
         {1, 0x01}},
        {"only loopback up", {{kLoopback, kEthernetDown}, kLoopbackAddresses}, {0, 0x20}},
        {"nothing at all", {}, {0, 0x20}},
        // A dump cut short or a route unanswered: what was read, and said to be short of it.
        {"links and addresses read, a route not",
         {{kLoopback, kEthernet}, global, {}, {}, false},
         {0, 0x40, false}},
        {"a route read, the addresses not",
         {{kLoopback, kEthernet}, {}, kEth, {}, false},
         {1, 0x02, false}},
    };
    for (const Case& c : cases) {
        const ConnectedState got = connection::stateOfKernel(c.view);
        EXPECT_EQ(got.result, c.expected.result) << c.what;
        EXPECT_EQ(got.flags, c.expected.flags) << c.what << ": 0x" << std::hex << got.flags;
        EXPECT_EQ(got.whole, c.expected.whole) << c.what;
    }
}

// A temporary directory for programs, removed with the object.
class ProgramDir {
  public:
    ProgramDir() {
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and root_ is taken
        // from it afterwards.
        std::string pattern = ::testing::TempDir() + "ostrelle-programs-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~ProgramDir() { fs::remove_all(root_); }

    // An executable program of that name in bin/.
    fs::path program(const std::string& name) const {
        fs::create_directories(root_ / "bin");
        // The temporary stream closes at the end of this statement, so the script is complete
        // before its mode changes.
        std::ofstream(root_ / "bin" / name) << "#!/bin/sh\n";
        // A newly created file has no execute bit, and without one the search would pass over it.
        fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
        return root_ / "bin";
    }

  private:
    fs::path root_;
};

// The state with the kernel's part fixed: a LAN route and a configured address.
ConnectedState query(Environment environment, std::vector<fs::path> programDirs = {}) {
    connection::KernelSources sources;
    sources.kernel = [] {
        return KernelView{{kLoopback, kEthernet}, {{kEth, ip("10.0.0.1")}}, kEth};
    };
    sources.environment = [environment] { return environment; };
    sources.programDirs = std::move(programDirs);
    return connection::KernelConnectedState(sources).query();
}

TEST(KernelConnectedState, ProxyFromTheEnvironmentInEitherCase) {
    struct Case {
        Environment environment;
        bool proxy;
    };
    // Names count in all lower or all upper case but not mixed, and an empty value counts as no
    // proxy.
    const Case cases[] = {
        {{}, false},
        {{{"http_proxy", "http://proxy.test:3128"}}, true},
        {{{"HTTPS_PROXY", "http://proxy.test:3128"}}, true},
        {{{"all_proxy", "socks5://proxy.test"}}, true},
        {{{"http_proxy", ""}}, false},
        {{{"Http_Proxy", "http://proxy.test"}}, false},
        {{{"no_proxy", "localhost"}, {"ftp_proxy", "http://proxy.test"}}, false},
    };
    for (const Case& c : cases) {
        const ConnectedState state = query(c.environment);
        EXPECT_EQ(state.result, 1);
        // With the proxy bit masked out, the rest must stay 0x42, so a proxy setting may not
        // disturb the kernel's bits.
        EXPECT_EQ(state.flags & ~connection::kConnectionProxy, 0x42u);
        const bool proxy = state.flags & connection::kConnectionProxy;
        // The check for empty matters because begin() of an empty environment must not be
        // dereferenced.
        EXPECT_EQ(proxy, c.proxy) << (c.environment.empty() ? "" : c.environment.begin()->first);
    }
}

TEST(KernelConnectedState, RasInstalledWhenPppdIsAnExecutableInPathOrTheSystemDirectories) {
    ProgramDir programs;
    const fs::path bin = programs.program("pppd");
    const auto ras = [&](Environment environment, std::vector<fs::path> dirs = {}) {
        return (query(std::move(environment), std::move(dirs)).flags & connection::kRasInstalled) !=
               0;
    };
    EXPECT_FALSE(ras({}));
    // The missing directory comes first to show that the search goes on past it.
    EXPECT_TRUE(ras({{"PATH", "/nonexistent:" + bin.string()}}));
    EXPECT_TRUE(ras({}, {"/nonexistent", bin}));
    // A relative PATH entry names a different file from wherever the program was started.
    const fs::path started = fs::current_path();
    // From here "bin" does lead to the executable, so a false answer shows the entry was ignored,
    // not merely unfound.
    fs::current_path(bin.parent_path());
    EXPECT_FALSE(ras({{"PATH", "bin"}}));
    // The working directory belongs to the whole process, so later tests would inherit the change.
    fs::current_path(started);

    fs::permissions(bin / "pppd", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(ras({}, {bin}));
    fs::remove(bin / "pppd");
    // A directory normally carries execute bits too, so a test of permissions alone would take it
    // for a program.
    fs::create_directory(bin / "pppd");
    EXPECT_FALSE(ras({}, {bin}));
}

}  // namespace

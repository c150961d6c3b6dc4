// The Linux source of the connection state, on small trees of /proc/net, /sys/class/net and a
// given environment.
#include "connection/kernel_connected_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using connection::ConnectedState;
using connection::Environment;

constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The entries the kernel lists with no IPv6 default route: its reject route through lo.
constexpr const char* kIpv6Base =
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
constexpr const char* kLoopbackInet6 = "00000000000000000000000000000001 01 80 10 80       lo\n";
constexpr const char* kEthLinkLocal = "fe8000000000000000fc00fffe000001 02 40 20 80     eth0\n";

struct Link {
    const char* name;
    unsigned flags;
    int type;
};
constexpr Link kLoopback{"lo", 0x9, 772};
constexpr Link kEthernet{"eth0", 0x1003, 1};

// A directory tree standing for /proc and /sys, removed with the object.
class KernelTree {
  public:
    KernelTree() {
        std::string pattern = ::testing::TempDir() + "ostrelle-kernel-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~KernelTree() { fs::remove_all(root_); }

    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }
    void link(const Link& l) const {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%x\n", l.flags);
        write(fs::path("sys/class/net") / l.name / "flags", flags);
        write(fs::path("sys/class/net") / l.name / "type", std::to_string(l.type) + "\n");
    }
    // An executable program of that name in bin/.
    fs::path program(const std::string& name) const {
        write(fs::path("bin") / name, "#!/bin/sh\n");
        fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
        return root_ / "bin";
    }
    ConnectedState query(Environment environment = {},
                         std::vector<fs::path> programDirs = {}) const {
        connection::KernelRoots roots;
        roots.proc = root_ / "proc";
        roots.sys = root_ / "sys";
        roots.environment = [environment] { return environment; };
        roots.programDirs = std::move(programDirs);
        return connection::KernelConnectedState(roots).query();
    }

  private:
    fs::path root_;
};

TEST(KernelConnectedState, RoutesAndLinksGiveResultAndFlags) {
    struct Case {
        const char* what;
        std::vector<Link> links;
        std::string route, ipv6Route, inet6;
        ConnectedState expected;
    };
    const Case cases[] = {
        {"no default route: a subnet route, a reject default route",
         {kLoopback, kEthernet},
         std::string(kRouteHeader) + "eth0\t0000000A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                     "*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
         kIpv6Base,
         std::string(kLoopbackInet6) + kEthLinkLocal,
         {0, 0x40}},
        {"Ethernet default route",
         {kLoopback, kEthernet},
         std::string(kRouteHeader) +
             "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         kIpv6Base,
         std::string(kLoopbackInet6) + kEthLinkLocal,
         {1, 0x42}},
        {"PPP default route of lower metric than the Ethernet one",
         {kLoopback, kEthernet, {"ppp0", 0x10d1, 512}},
         std::string(kRouteHeader) +
             "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
             "ppp0\t0102000A\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n",
         kIpv6Base,
         kLoopbackInet6,
         {1, 0x41}},
        {"raw-IP cellular default route",
         {kLoopback, {"wwan0", 0x10d1, 519}},
         std::string(kRouteHeader) +
             "wwan0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         kIpv6Base,
         kLoopbackInet6,
         {1, 0x01}},
        {"IPv6-only default route, a global address",
         {kLoopback, kEthernet},
         kRouteHeader,
         std::string(kIpv6Base) +
             "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
             "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
         std::string(kLoopbackInet6) + kEthLinkLocal +
             "fd000000000000000000000000000002 02 40 00 80     eth0\n",
         {1, 0x42}},
        {"only loopback up",
         {kLoopback, {"eth0", 0x1002, 1}},
         kRouteHeader,
         kIpv6Base,
         kLoopbackInet6,
         {0, 0x20}},
        {"lines it cannot read are skipped",
         {kLoopback, kEthernet},
         std::string(kRouteHeader) + "eth0\tzz\n" +
             "eth0\t00000000\t0100000A\t0003\t0\t0\t99999999999999999999\t00000000\t0\t0\t0\n" +
             "garbage\n" + "eth0\t00000000\t0100000A\t0003\t0\t0\t5\t00000000\t0\t0\t0\n",
         "short line\n",
         "x\n",
         {1, 0x02}},
        {"no files at all", {}, "", "", "", {0, 0x20}},
    };
    for (const Case& c : cases) {
        KernelTree tree;
        for (const Link& l : c.links) tree.link(l);
        if (!c.route.empty()) tree.write("proc/net/route", c.route);
        if (!c.ipv6Route.empty()) tree.write("proc/net/ipv6_route", c.ipv6Route);
        if (!c.inet6.empty()) tree.write("proc/net/if_inet6", c.inet6);
        const ConnectedState got = tree.query();
        EXPECT_EQ(got.result, c.expected.result) << c.what;
        EXPECT_EQ(got.flags, c.expected.flags) << c.what << ": 0x" << std::hex << got.flags;
    }
}

TEST(KernelConnectedState, ProxyFromTheEnvironmentInEitherCase) {
    struct Case {
        Environment environment;
        bool proxy;
    };
    const Case cases[] = {
        {{}, false},
        {{{"http_proxy", "http://proxy.test:3128"}}, true},
        {{{"HTTPS_PROXY", "http://proxy.test:3128"}}, true},
        {{{"all_proxy", "socks5://proxy.test"}}, true},
        {{{"http_proxy", ""}}, false},
        {{{"Http_Proxy", "http://proxy.test"}}, false},
        {{{"no_proxy", "localhost"}, {"ftp_proxy", "http://proxy.test"}}, false},
    };
    KernelTree tree;
    for (const Case& c : cases) {
        const bool proxy = tree.query(c.environment).flags & connection::kConnectionProxy;
        EXPECT_EQ(proxy, c.proxy) << (c.environment.empty() ? "" : c.environment.begin()->first);
    }
}

TEST(KernelConnectedState, RasInstalledWhenPppdIsAnExecutableInPathOrTheSystemDirectories) {
    KernelTree tree;
    const fs::path bin = tree.program("pppd");
    const auto ras = [&](Environment environment, std::vector<fs::path> dirs = {}) {
        return (tree.query(std::move(environment), std::move(dirs)).flags &
                connection::kRasInstalled) != 0;
    };
    EXPECT_FALSE(ras({}));
    EXPECT_TRUE(ras({{"PATH", "/nonexistent:" + bin.string()}}));
    EXPECT_TRUE(ras({}, {"/nonexistent", bin}));
    // A relative PATH entry names a different file from wherever the program was started.
    const fs::path started = fs::current_path();
    fs::current_path(bin.parent_path());
    EXPECT_FALSE(ras({{"PATH", "bin"}}));
    fs::current_path(started);

    fs::permissions(bin / "pppd", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(ras({}, {bin}));
    fs::remove(bin / "pppd");
    fs::create_directory(bin / "pppd");
    EXPECT_FALSE(ras({}, {bin}));
}

}  // namespace

// The default route's interface from route tables written as the kernel writes them.
#include "core/default_route.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A default route through the interface: up, via a gateway, with the metric.
std::string ipv4Default(const char* interface, const char* flags, int metric) {
    return std::string(interface) + "\t00000000\t0101A8C0\t" + flags + "\t0\t0\t" +
           std::to_string(metric) + "\t00000000\t0\t0\t0\n";
}

constexpr const char* kIpv4Subnet =
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

// What a machine with IPv6 and no IPv6 default route has: its prefixes, and the kernel's
// unreachable default on lo (a reject route).
constexpr const char* kIpv6Table =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
constexpr const char* kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000002 00000000 00000003    wlan0\n";

class DefaultRouteInterface : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/ostrelle-routes-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        proc_ = dir;
        fs::create_directories(proc_ / "net");
    }
    void TearDown() override { fs::remove_all(proc_); }
    std::optional<std::string> with(const std::string& ipv4, const std::string& ipv6) {
        std::ofstream(proc_ / "net/route") << ipv4;
        std::ofstream(proc_ / "net/ipv6_route") << ipv6;
        return core::defaultRouteInterface(proc_);
    }
    fs::path proc_;
};

TEST_F(DefaultRouteInterface, RouteInEffect) {
    const struct {
        const char* name;
        std::string ipv4;
        std::string ipv6;
        std::optional<std::string> interface;
    } cases[] = {
        {"LowestMetricOfIpv4",
         kIpv4Header + ipv4Default("wlan0", "0003", 600) + kIpv4Subnet +
             ipv4Default("eth0", "0003", 100),
         kIpv6Default, "eth0"},
        {"RoutesDownOrRejectingAreNone",
         kIpv4Header + ipv4Default("eth0", "0002", 0) + ipv4Default("ppp0", "0203", 0) +
             kIpv4Subnet,
         std::string(kIpv6Table) + kIpv6Default, "wlan0"},
        {"Ipv6OnlyWhenIpv4HasNone", kIpv4Header, std::string(kIpv6Table) + kIpv6Default, "wlan0"},
        {"NoDefaultRoute", std::string(kIpv4Header) + kIpv4Subnet, kIpv6Table, std::nullopt},
        // The first line is the header even when it looks like a route.
        {"HeaderIsNoRoute", ipv4Default("eth0", "0003", 0), "", std::nullopt},
        {"GarbageLines",
         kIpv4Header + std::string("eth0 zz 0 0003 0 0 0 00000000\nshort line\n") +
             ipv4Default("eth0", "0003", -1),
         "0 00 0 00 0 ffffffff 1 0 00000003 eth0\n", std::nullopt},
        {"NoTables", "", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(with(c.ipv4, c.ipv6), c.interface) << c.name;
}

}  // namespace

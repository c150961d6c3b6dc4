// The DHCP clients' files, read from samples written as each client writes them.
#include "dns/dhcp_leases.h"

#include <gtest/gtest.h>

namespace {

using dns::LeaseDns;

// NetworkManager 1.42's state of a device it runs (a GKeyFile, as g_key_file_save writes it).
constexpr const char* kManagedDevice =
    "[device]\n"
    "managed=true\n"
    "perm-hw-addr-fake=\n"
    "connection-uuid=6a1f4c0e-9b2d-3c41-8e5f-0d7a2b9c4e13\n"
    "nm-owned=false\n"
    "route-metric-default-aspired=100\n"
    "route-metric-default-effective=100\n";

TEST(ManagedByNetworkManager, TheDeviceGroupsManagedKey) {
    const struct {
        const char* text;
        bool managed;
    } cases[] = {
        {kManagedDevice, true},
        {"[device]\nmanaged=false\nnm-owned=false\n", false},  // NetworkManager leaves it alone
        {"# written by hand\n[device]\n  managed = TRUE  \r\n", true},
        {"[device]\nmanaged=1\n", true},
        {"[device]\nmanaged=true\nmanaged=false\n", false},  // the last one holds
        {"[other]\nmanaged=true\n", false},
        {"managed=true\n", false},  // outside any group
        {"[device]\nunmanaged=true\nmanaged\n", false},
        {"", false},
        {"\x7f\x45LF\x02\x01\x01\0\0\0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dns::managedByNetworkManager(c.text), c.managed) << c.text;
}

// systemd-networkd 252's lease of one interface, as dhcp_lease_save() writes it.
constexpr const char* kNetworkdLease =
    "# This is private data. Do not parse.\n"
    "ADDRESS=192.168.1.23\n"
    "NETMASK=255.255.255.0\n"
    "ROUTER=192.168.1.1\n"
    "SERVER_ADDRESS=192.168.1.1\n"
    "BROADCAST=192.168.1.255\n"
    "T1=1800\n"
    "T2=3150\n"
    "LIFETIME=3600\n"
    "DNS=192.168.1.1 192.168.1.2\n"
    "NTP=192.168.1.1\n"
    "DOMAINNAME=home.example\n"
    "HOSTNAME=laptop\n"
    "DOMAIN_SEARCH_LIST=home.example example\n"
    "CLIENTID=ff2f0f3c7a00020000ab11f1b7c0e5c2a7a1ef\n";

TEST(ParseNetworkdLease, DnsAndDomainName) {
    const struct {
        const char* text;
        std::vector<std::string> servers;
        std::string domain;
    } cases[] = {
        {kNetworkdLease, {"192.168.1.1", "192.168.1.2"}, "home.example"},
        {"DNS=\"10.0.0.1 10.0.0.2\"\nDOMAINNAME='corp.example'\n",
         {"10.0.0.1", "10.0.0.2"},
         "corp.example"},
        {"  DNS = 10.0.0.1\t  \r\n; DNS=10.9.9.9\n# DOMAINNAME=x\n", {"10.0.0.1"}, ""},
        {"DNS=10.0.0.1\nDNS=10.0.0.3\n", {"10.0.0.3"}, ""},  // the last one holds
        {"DNS=nameserver 300.1.1.1 10.0.0.7 fe80::1%eth0\n", {"10.0.0.7", "fe80::1%eth0"}, ""},
        {"ADDRESS=192.168.1.23\nNETMASK=255.255.255.0\n", {}, ""},  // no DNS in the lease
        {"DNS 10.0.0.1\nDOMAINNAME\n", {}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        const LeaseDns lease = dns::parseNetworkdLease(c.text);
        EXPECT_EQ(lease.servers, c.servers) << c.text;
        EXPECT_EQ(lease.domain, c.domain) << c.text;
    }
}

// ISC dhclient 4.4's lease file: a DUID, an older lease of another network, the current one,
// and a lease of another interface, as the client appends them.
constexpr const char* kDhclientLeases =
    "default-duid \"\\000\\001\\000\\001,\\265\\232\\364RT\\000\\022\\064V\";\n"
    "lease {\n"
    "  interface \"eth0\";\n"
    "  fixed-address 10.1.0.23;\n"
    "  option subnet-mask 255.255.0.0;\n"
    "  option routers 10.1.0.1;\n"
    "  option dhcp-lease-time 43200;\n"
    "  option dhcp-message-type 5;\n"
    "  option domain-name-servers 10.1.0.1;\n"
    "  option dhcp-server-identifier 10.1.0.1;\n"
    "  option domain-name \"office.example\";\n"
    "  renew 2 2024/01/16 03:12:45;\n"
    "  rebind 2 2024/01/16 07:41:12;\n"
    "  expire 2 2024/01/16 09:11:12;\n"
    "}\n"
    "lease {\n"
    "  interface \"eth0\";\n"
    "  fixed-address 192.168.1.23;\n"
    "  option subnet-mask 255.255.255.0;\n"
    "  option routers 192.168.1.1;\n"
    "  option dhcp-lease-time 86400;\n"
    "  option dhcp-message-type 5;\n"
    "  option domain-name-servers 192.168.1.1,192.168.1.2;\n"
    "  option dhcp-server-identifier 192.168.1.1;\n"
    "  option domain-name \"home.example\";\n"
    "  renew 3 2024/01/17 02:53:11;\n"
    "  rebind 3 2024/01/17 12:33:49;\n"
    "  expire 3 2024/01/17 15:33:49;\n"
    "}\n"
    "lease {\n"
    "  interface \"wlan0\";\n"
    "  fixed-address 172.16.5.9;\n"
    "  option domain-name-servers 172.16.0.1;\n"
    "  option domain-name \"cafe.example\";\n"
    "  expire 4 2024/01/18 10:00:00;\n"
    "}\n";

// 2024-01-17 15:33:49 UTC less one day.
constexpr std::int64_t kHomeObtained = 1705505629 - 86400;

TEST(DhclientLeases, TheInterfacesLeasesInFileOrder) {
    const auto eth0 = dns::dhclientLeases(kDhclientLeases, "eth0");
    ASSERT_EQ(eth0.size(), 2u);
    EXPECT_EQ(eth0[0].dns.servers, std::vector<std::string>{"10.1.0.1"});
    EXPECT_EQ(eth0[0].dns.domain, "office.example");
    EXPECT_EQ(eth0[1].dns.servers, (std::vector<std::string>{"192.168.1.1", "192.168.1.2"}));
    EXPECT_EQ(eth0[1].dns.domain, "home.example");
    EXPECT_EQ(eth0[1].obtained, kHomeObtained);

    const auto wlan0 = dns::dhclientLeases(kDhclientLeases, "wlan0");
    ASSERT_EQ(wlan0.size(), 1u);
    EXPECT_EQ(wlan0[0].dns.domain, "cafe.example");
    EXPECT_EQ(wlan0[0].obtained, 1705572000);  // no lease time: its expiry
    EXPECT_TRUE(dns::dhclientLeases(kDhclientLeases, "eth1").empty());
}

TEST(DhclientLeases, OddDeclarationsAndValues) {
    const struct {
        const char* name;
        const char* text;
        std::size_t leases;  // for eth0
        std::vector<std::string> servers;
        std::string domain;
        std::optional<std::int64_t> obtained;
    } cases[] = {
        // The local-time format (db-time-format local) and a search list as the domain name.
        {"EpochTimes",
         "lease { interface \"eth0\"; option dhcp-lease-time 600;\n"
         "  option domain-name-servers 10.0.0.1 , 10.0.0.2;\n"
         "  option domain-name \"a.example b.example\";\n"
         "  expire epoch 1705505629; # Wed Jan 17 16:33:49 2024\n}\n",
         1,
         {"10.0.0.1", "10.0.0.2"},
         "a.example",
         1705505029},
        {"NeverExpires",
         "lease { interface \"eth0\"; option domain-name-servers 10.0.0.1; expire never; }",
         1,
         {"10.0.0.1"},
         "",
         std::nullopt},
        // Comment signs and quotes inside strings belong to the string.
        {"QuotesAndHashesInStrings",
         "# a comment { lease\nlease { interface \"eth0\"; option domain-name \"x\\\"#y\";\n"
         "option domain-name-servers 10.0.0.9; }",
         1,
         {"10.0.0.9"},
         "x\"#y",
         std::nullopt},
        // dhclient -6 writes lease6 declarations with nested blocks: no IPv4 lease.
        {"Lease6IsNoLease",
         "lease6 {\n  interface \"eth0\";\n  ia-na 1e:ab:cd:ef {\n    starts 1705400000;\n"
         "    iaaddr 2001:db8::1234 {\n      max-life 7200;\n    }\n  }\n"
         "  option dhcp6.name-servers 2001:db8::53;\n}\n",
         0,
         {},
         "",
         std::nullopt},
        {"UnterminatedLeaseIsLeftOut",
         "lease { interface \"eth0\"; option domain-name-servers 10.0.0.1; }\n"
         "lease { interface \"eth0\"; option domain-name-servers 10.0.0.2;\n",
         1,
         {"10.0.0.1"},
         "",
         std::nullopt},
        {"StrayClosingBraceAndNoInterface",
         "} lease { option domain-name-servers 10.0.0.1; }\n"
         "lease { interface \"eth0\"; expire 3 2024/02/30 10:00:00; }",
         1,
         {},
         "",
         std::nullopt},
        {"NotALeaseFile", "\x7f\x45LF\x02\x01\x01{{{;;", 0, {}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto leases = dns::dhclientLeases(c.text, "eth0");
        ASSERT_EQ(leases.size(), c.leases);
        if (leases.empty()) continue;
        EXPECT_EQ(leases.back().dns.servers, c.servers);
        EXPECT_EQ(leases.back().dns.domain, c.domain);
        EXPECT_EQ(leases.back().obtained, c.obtained);
    }
}

// The newest lease is the one obtained last, not the one that expires last: a short lease
// taken after a long one wins. Of equal ones, and of those that do not say, the later does.
TEST(NewestLease, ObtainedLastWins) {
    const auto lease = [](const char* domain, std::optional<std::int64_t> obtained) {
        return dns::DhclientLease{{{}, domain}, obtained};
    };
    const struct {
        std::vector<dns::DhclientLease> leases;
        std::optional<std::string> newest;
    } cases[] = {
        {{lease("long", 100), lease("short", 200), lease("older", 150)}, "short"},
        {{lease("first", 100), lease("second", 100)}, "second"},
        {{lease("dated", 100), lease("undated", std::nullopt)}, "dated"},
        {{lease("a", std::nullopt), lease("b", std::nullopt)}, "b"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto newest = dns::newestLease(c.leases);
        EXPECT_EQ(newest ? std::optional(newest->domain) : std::nullopt, c.newest);
    }
}

}  // namespace

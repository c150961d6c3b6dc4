// LoadDnsConfig over fake sources, and TrimAtNul, ReadRegistryString and IsApiAvailable.
#include "dns/load_dns_config.h"

#include <gtest/gtest.h>

#include "tests/dns/fake_platform.h"

namespace {

using dns::modMXQuery;
using test::FakePlatform;

constexpr const char* kTcpip = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
constexpr const char* kVxd = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";

struct ConfigCase {
    const char* name;
    std::optional<dns::NetworkParamsInfo> params;
    std::vector<std::tuple<const char*, const char*, const char*>> registry;
    std::vector<std::string> servers;
    std::string localDomain;
    std::string rootDomain;
    bool registryRead;
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class LoadDnsConfigTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(LoadDnsConfigTest, FillsTheConfiguration) {
    const ConfigCase& c = GetParam();
    FakePlatform f;
    f.params.answer = c.params;
    for (const auto& [key, value, text] : c.registry) f.registry.setString(key, value, text);
    modMXQuery state;
    dns::ResolverSources sources{f.libraries, f.params, f.registry};
    dns::LoadDnsConfig(state, sources);

    EXPECT_EQ(state.DnsServers, c.servers);
    EXPECT_EQ(state.DnsServerCount, static_cast<int>(c.servers.size()));
    EXPECT_EQ(state.LocalDomain, c.localDomain);
    EXPECT_EQ(state.RootDomain, c.rootDomain);
    const std::vector<std::string> allSix{"NameServer", "Domain",         "NameServer",
                                          "Domain",     "DhcpNameServer", "DHCPDomain"};
    EXPECT_EQ(f.registry.reads, c.registryRead ? allSix : std::vector<std::string>{});
}

dns::NetworkParamsInfo params(std::string domain, std::vector<std::string> servers) {
    return {std::move(domain), std::move(servers)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDnsConfigTest,
    testing::Values(ConfigCase{"NetworkParamsComplete",
                               params("corp.example.com", {"192.168.0.1", "192.168.0.2"}),
                               {{kTcpip, "NameServer", "10.9.9.9"}},
                               {"192.168.0.1", "192.168.0.2"},
                               "corp.example.com",
                               "example.com",
                               false},
                    ConfigCase{"EmptyDomainReadsAllSixAndDhcpServersReplace",
                               params("", {"192.168.0.1"}),
                               {{kTcpip, "DhcpNameServer", "10.0.0.1 10.0.0.2"}},
                               {"10.0.0.1", "10.0.0.2"},
                               "",
                               "",
                               true},
                    ConfigCase{"OnlyEmptyAddressGivesNoServer",
                               params("corp.example.com", {""}),
                               {{kTcpip, "NameServer", "10.9.9.9"}},
                               {},
                               "corp.example.com",
                               "example.com",
                               false},
                    ConfigCase{"EmptyChainIsOneEmptyAddress",
                               params("corp.example.com", {}),
                               {},
                               {},
                               "corp.example.com",
                               "example.com",
                               false},
                    ConfigCase{"NothingAnywhere", std::nullopt, {}, {}, "", "", true},
                    ConfigCase{
                        "FieldsCutAtNulAndTrimmed",
                        params(std::string("corp.example.com\0junk", 21),
                               {std::string(" 10.1.1.1 \0\0\0", 13), std::string("10.1.1.2\0", 9)}),
                        {},
                        {"10.1.1.1", "10.1.1.2"},
                        "corp.example.com",
                        "example.com",
                        false},
                    ConfigCase{"LastNonEmptyRowOfEachKindWins",
                               std::nullopt,
                               {{kVxd, "NameServer", "10.0.0.1"},
                                {kVxd, "Domain", "old.example.org"},
                                {kTcpip, "NameServer", "10.0.0.3"},
                                {kTcpip, "Domain", ""},
                                {kTcpip, "DHCPDomain", "dhcp.example.net"}},
                               {"10.0.0.3"},
                               "dhcp.example.net",
                               "example.net",
                               true},
                    ConfigCase{"CommaSpaceGivesEmptyMiddleElement",
                               std::nullopt,
                               {{kTcpip, "NameServer", "10.0.0.1, 10.0.0.2"}},
                               {"10.0.0.1", "", "10.0.0.2"},
                               "",
                               "",
                               true},
                    ConfigCase{"OnlyOneTrailingCommaRemoved",
                               std::nullopt,
                               {{kTcpip, "NameServer", "10.0.0.1 "}},
                               {"10.0.0.1", ""},
                               "",
                               "",
                               true},
                    ConfigCase{"DomainWithoutDotIsItsOwnRoot",
                               params("localdomain", {"10.0.0.1"}),
                               {},
                               {"10.0.0.1"},
                               "localdomain",
                               "localdomain",
                               false},
                    ConfigCase{"TrailingDotKeepsEmptyLastLabel",
                               params("example.com.", {"10.0.0.1"}),
                               {},
                               {"10.0.0.1"},
                               "example.com.",
                               "com.",
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadDnsConfig, NetworkParamsSkippedWhenTheFunctionIsMissing) {
    FakePlatform f;
    f.libraries.installed["iphlpapi.dll"] = {};
    f.servers({"192.168.0.1"}, "corp.example.com");
    modMXQuery state;
    dns::ResolverSources sources{f.libraries, f.params, f.registry};
    dns::LoadDnsConfig(state, sources);
    EXPECT_EQ(f.params.queries, 0);
    EXPECT_EQ(state.DnsServerCount, 0);
}

TEST(LoadDnsConfig, ReloadRecomputesEverything) {
    FakePlatform f;
    f.servers({"192.168.0.1"}, "corp.example.com");
    modMXQuery state;
    dns::ResolverSources sources{f.libraries, f.params, f.registry};
    dns::LoadDnsConfig(state, sources);
    f.params.answer.reset();
    dns::LoadDnsConfig(state, sources);
    EXPECT_TRUE(state.DnsServers.empty());
    EXPECT_EQ(state.DnsServerCount, 0);
    EXPECT_EQ(state.LocalDomain, "");
    EXPECT_EQ(state.RootDomain, "");
}

TEST(TrimAtNul, Cases) {
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abc\0def"s, "abc"},      {"\0abc"s, ""},
        {" abc \0"s, "abc"},       {" abc "s, " abc "},  // no NUL: unchanged, spaces included
        {"\tabc\t\0"s, "\tabc\t"},                       // only the space counts as blank
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dns::TrimAtNul(in), out) << in;
}

TEST(ReadRegistryString, ValuesAndDefaults) {
    test::FakeRegistry registry;
    registry.missingKeys.insert("Missing\\Key");
    registry.setString(kTcpip, "Empty", "");
    registry.setString(kTcpip, "Abc", "abc");
    const auto read = [&](const char* key, const char* value) {
        return dns::ReadRegistryString(registry, dns::RegistryRoot::LocalMachine, key, value,
                                       "dflt");
    };
    EXPECT_EQ(read("Missing\\Key", "Abc"), "dflt");
    EXPECT_EQ(registry.opened, 0);
    EXPECT_EQ(read(kTcpip, "Missing"), "dflt");
    EXPECT_EQ(read(kTcpip, "Empty"), "");
    EXPECT_EQ(read(kTcpip, "Abc"), "abc");
    EXPECT_EQ(registry.opened, 3);
    EXPECT_EQ(registry.closed, 3);
}

TEST(ReadRegistryString, DropsExactlyOneByteWhateverTheData) {
    test::FakeRegistry registry;
    registry.values[{kTcpip, "Binary"}] = "xyz";  // no terminating NUL
    EXPECT_EQ(
        dns::ReadRegistryString(registry, dns::RegistryRoot::LocalMachine, kTcpip, "Binary", ""),
        "xy");
}

TEST(ReadRegistryString, FailingReadIsAbsorbedAndTheKeyClosed) {
    test::FakeRegistry registry;
    registry.setString(kTcpip, "Abc", "abc");
    registry.throwOnData = true;
    EXPECT_EQ(
        dns::ReadRegistryString(registry, dns::RegistryRoot::LocalMachine, kTcpip, "Abc", "dflt"),
        "dflt");
    EXPECT_EQ(registry.closed, 1);
}

TEST(IsApiAvailable, LoadedLibraryIsAskedWithoutLoading) {
    test::FakeLibraryLoader libs;
    libs.installed["lib.so"] = {"fn"};
    libs.loaded = {"lib.so"};
    EXPECT_TRUE(dns::IsApiAvailable(libs, "lib.so", "fn"));
    EXPECT_EQ(libs.calls, (std::vector<std::string>{"loaded lib.so", "exports lib.so fn"}));
}

TEST(IsApiAvailable, OwnLoadIsReleased) {
    test::FakeLibraryLoader libs;
    libs.installed["lib.so"] = {"fn"};
    EXPECT_TRUE(dns::IsApiAvailable(libs, "lib.so", "fn"));
    EXPECT_FALSE(dns::IsApiAvailable(libs, "lib.so", "other"));
    EXPECT_EQ(libs.calls.back(), "free lib.so");
    EXPECT_EQ(std::count(libs.calls.begin(), libs.calls.end(), "free lib.so"), 2);
}

TEST(IsApiAvailable, MissingLibraryIsFalseAndNothingReleased) {
    test::FakeLibraryLoader libs;
    EXPECT_FALSE(dns::IsApiAvailable(libs, "none.so", "fn"));
    EXPECT_EQ(libs.calls, (std::vector<std::string>{"loaded none.so", "load none.so"}));
}

}  // namespace

// LoadDnsConfig over fake sources, and TrimAtNul and ReadConfigString.
#include "dns/load_dns_config.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/dns/fake_platform.h"

namespace {

using dns::ConfigSource;
using dns::modMXQuery;
using test::FakePlatform;

// Runs LoadDnsConfig on fake network parameters and fake configuration sources, and checks the
// server list, the two domains and which sources were read. Each row of the table fills the fakes
// of a new FakePlatform, and TEST_P loads once into an empty state and compares. The later tests
// cover a second load into the same state and the two helpers, TrimAtNul and ReadConfigString,
// called directly. In a row, params without a value stands for network parameters that could not
// be had, and sources lists just those present.
struct ConfigCase {
    const char* name;
    std::optional<dns::NetworkParamsInfo> params;
    std::map<ConfigSource, std::string> sources;
    std::vector<std::string> servers;
    std::string localDomain;
    std::string rootDomain;
    bool sourcesRead;
};

// GoogleTest finds this by argument type and prints the case's name in place of the struct's
// bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class LoadDnsConfigTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(LoadDnsConfigTest, FillsTheConfiguration) {
    const ConfigCase& c = GetParam();
    FakePlatform f;
    f.params.answer = c.params;
    f.config.present = c.sources;
    modMXQuery state;
    dns::ResolverSources sources{f.params, f.config};
    dns::LoadDnsConfig(state, sources);

    EXPECT_EQ(state.DnsServers, c.servers);
    EXPECT_EQ(state.DnsServerCount, static_cast<int>(c.servers.size()));
    EXPECT_EQ(state.LocalDomain, c.localDomain);
    EXPECT_EQ(state.RootDomain, c.rootDomain);
    // The order matters: a later non-empty source replaces an earlier one of its kind, so DHCP
    // beats the configured values and these beat the older stack.
    const std::vector<ConfigSource> allSix{
        ConfigSource::OlderStackServers, ConfigSource::OlderStackDomain,
        ConfigSource::ConfiguredServers, ConfigSource::ConfiguredDomain,
        ConfigSource::DhcpServers,       ConfigSource::DhcpDomain};
    // All six or none: a domain from the network parameters is enough to leave them unread, even
    // when no server came with it. An empty domain causes the reading even with a server known.
    EXPECT_EQ(f.config.reads, c.sourcesRead ? allSix : std::vector<ConfigSource>{});
}

dns::NetworkParamsInfo params(std::string domain, std::vector<std::string> servers) {
    return {std::move(domain), std::move(servers)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDnsConfigTest,
    testing::Values(ConfigCase{"NetworkParamsComplete",
                               params("corp.example.com", {"192.168.0.1", "192.168.0.2"}),
                               {{ConfigSource::ConfiguredServers, "10.9.9.9"}},
                               {"192.168.0.1", "192.168.0.2"},
                               "corp.example.com",
                               "example.com",
                               false},
                    ConfigCase{"EmptyDomainReadsAllSixAndDhcpServersReplace",
                               params("", {"192.168.0.1"}),
                               {{ConfigSource::DhcpServers, "10.0.0.1 10.0.0.2"}},
                               {"10.0.0.1", "10.0.0.2"},
                               "",
                               "",
                               true},
                    ConfigCase{"OnlyEmptyAddressGivesNoServer",
                               params("corp.example.com", {""}),
                               {{ConfigSource::ConfiguredServers, "10.9.9.9"}},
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
                               {{ConfigSource::OlderStackServers, "10.0.0.1"},
                                {ConfigSource::OlderStackDomain, "old.example.org"},
                                {ConfigSource::ConfiguredServers, "10.0.0.3"},
                                {ConfigSource::ConfiguredDomain, ""},
                                {ConfigSource::DhcpDomain, "dhcp.example.net"}},
                               {"10.0.0.3"},
                               "dhcp.example.net",
                               "example.net",
                               true},
                    ConfigCase{"CommaSpaceGivesEmptyMiddleElement",
                               std::nullopt,
                               {{ConfigSource::ConfiguredServers, "10.0.0.1, 10.0.0.2"}},
                               {"10.0.0.1", "", "10.0.0.2"},
                               "",
                               "",
                               true},
                    ConfigCase{"OnlyOneTrailingCommaRemoved",
                               std::nullopt,
                               {{ConfigSource::ConfiguredServers, "10.0.0.1 "}},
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

TEST(LoadDnsConfig, ReloadRecomputesEverything) {
    FakePlatform f;
    f.servers({"192.168.0.1"}, "corp.example.com");
    modMXQuery state;
    dns::ResolverSources sources{f.params, f.config};
    dns::LoadDnsConfig(state, sources);
    // The sources refer to the fakes, so the second load sees this change. With no parameters and
    // no source present, whatever the first load stored has to be emptied, not kept.
    f.params.answer.reset();
    dns::LoadDnsConfig(state, sources);
    EXPECT_TRUE(state.DnsServers.empty());
    EXPECT_EQ(state.DnsServerCount, 0);
    EXPECT_EQ(state.LocalDomain, "");
    EXPECT_EQ(state.RootDomain, "");
}

TEST(TrimAtNul, Cases) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the texts. With a NUL, the text before it is kept and
    // loses its outer spaces: " abc \0" is cut to " abc " and then trimmed to "abc".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abc\0def"s, "abc"},      {"\0abc"s, ""},
        {" abc \0"s, "abc"},       {" abc "s, " abc "},  // no NUL: unchanged, spaces included
        {"\tabc\t\0"s, "\tabc\t"},                       // only the space counts as blank
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dns::TrimAtNul(in), out) << in;
}

// Present sources give their text, an empty one included; absent and failing ones the default.
TEST(ReadConfigString, TextOrDefault) {
    test::FakeConfigSources sources;
    // ConfiguredDomain is present but empty, OlderStackDomain is absent and DhcpServers fails on
    // reading; the last two both end in the default.
    sources.present = {{ConfigSource::ConfiguredDomain, ""}, {ConfigSource::DhcpDomain, "abc"}};
    sources.failing = {ConfigSource::DhcpServers};
    const auto read = [&](ConfigSource s) { return dns::ReadConfigString(sources, s, "dflt"); };
    // An empty text counts as found, so the default must not take its place.
    EXPECT_EQ(read(ConfigSource::ConfiguredDomain), "");
    EXPECT_EQ(read(ConfigSource::DhcpDomain), "abc");
    EXPECT_EQ(read(ConfigSource::OlderStackDomain), "dflt");
    EXPECT_EQ(read(ConfigSource::DhcpServers), "dflt");
}

}  // namespace

// The resolver configuration file's rules, and the network parameters read through them.
#include "dns/resolv_conf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dns/network_params.h"
#include "tests/dns/resolver_fixture.h"

namespace {

struct ResolvCase {
    const char* name;
    const char* text;
    const char* host;
    std::vector<std::string> servers;
    std::string domain;
};

void PrintTo(const ResolvCase& c, std::ostream* os) { *os << c.name; }

class ResolvConfTest : public testing::TestWithParam<ResolvCase> {};

TEST_P(ResolvConfTest, ReadsAsTheCLibraryDoes) {
    const ResolvCase& c = GetParam();
    const dns::ResolvConf conf = dns::cLibraryView(dns::parseResolvConf(c.text), c.host);
    EXPECT_EQ(conf.servers, c.servers);
    EXPECT_EQ(conf.domain, c.domain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvConfTest,
    testing::Values(
        ResolvCase{"ServersInOrder",
                   "nameserver 10.0.0.2\nnameserver 10.0.0.1\n",
                   "h",
                   {"10.0.0.2", "10.0.0.1"},
                   ""},
        ResolvCase{"BothFamiliesInFileOrderThreeAtMost",
                   "nameserver 10.0.0.1\nnameserver 2001:DB8:0:0::53\nnameserver 10.0.0.3\n"
                   "nameserver 10.0.0.4\n",
                   "h",
                   {"10.0.0.1", "2001:db8::53", "10.0.0.3"},
                   ""},
        ResolvCase{"ScopesKeptAsWritten",
                   "nameserver fe80::1%eth0\nnameserver FE80:0::2%3\nnameserver fe80::3\n",
                   "h",
                   {"fe80::1%eth0", "fe80::2%3", "fe80::3"},
                   ""},
        ResolvCase{"Ipv6Only",
                   "nameserver 2001:db8::1\nsearch corp.example\n",
                   "h",
                   {"2001:db8::1"},
                   "corp.example"},
        // What systemd-resolved puts in /etc/resolv.conf: its stub, and "." for no domain,
        // which keeps the host name's domain out.
        ResolvCase{"ResolvedStubAlone",
                   "# This is /run/systemd/resolve/stub-resolv.conf managed by "
                   "man:systemd-resolved(8).\n# Do not edit.\nnameserver 127.0.0.53\n"
                   "options edns0 trust-ad\nsearch .\n",
                   "box.lab.example",
                   {"127.0.0.53"},
                   ""},
        ResolvCase{"SearchWithSeveralDomainsGivesItsFirst",
                   "search corp.example lab.example example\nnameserver 10.0.0.1\n",
                   "h",
                   {"10.0.0.1"},
                   "corp.example"},
        ResolvCase{"EmptyScopeAndBracketsAreNoAddress",
                   "nameserver fe80::1%\nnameserver [2001:db8::1]\nnameserver ::1\n",
                   "h",
                   {"::1"},
                   ""},
        ResolvCase{"NoServerMeansThisMachine",
                   "domain corp.example\n",
                   "h",
                   {"127.0.0.1"},
                   "corp.example"},
        ResolvCase{"UnparsableAddressTakesNoPlace",
                   "nameserver bogus\nnameserver 10.0.0.1\nnameserver 10.0.0.2\n"
                   "nameserver 10.0.0.3\n",
                   "h",
                   {"10.0.0.1", "10.0.0.2", "10.0.0.3"},
                   ""},
        ResolvCase{"LastDomainOrSearchWins",
                   "domain a.example\nsearch b.example c.example\n",
                   "h",
                   {"127.0.0.1"},
                   "b.example"},
        ResolvCase{"DomainAfterSearchWins",
                   "search b.example\ndomain a.example\n",
                   "h",
                   {"127.0.0.1"},
                   "a.example"},
        ResolvCase{"EmptyKeywordLineChangesNothing",
                   "domain a.example\nsearch   \n",
                   "h",
                   {"127.0.0.1"},
                   "a.example"},
        ResolvCase{"HostNameAfterFirstDot",
                   "nameserver 10.0.0.1\n",
                   "box.lab.example",
                   {"10.0.0.1"},
                   "lab.example"},
        ResolvCase{"DomainLineBeatsTheHostName",
                   "domain corp.example\n",
                   "box.lab.example",
                   {"127.0.0.1"},
                   "corp.example"},
        ResolvCase{"HostNameWithoutDotGivesNoDomain", "", "box", {"127.0.0.1"}, ""},
        ResolvCase{"CommentsAndBlanksAndTabs",
                   "# nameserver 10.0.0.7\n; domain x.example\n\nnameserver\t10.0.0.8  # c\n"
                   "domain\ty.example\n",
                   "h",
                   {"10.0.0.8"},
                   "y.example"},
        ResolvCase{"KeywordMustBeFollowedByBlank",
                   "nameservers 10.0.0.1\ndomainname x.example\nnameserver 10.0.0.2",
                   "h",
                   {"10.0.0.2"},
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary directory for the files the parameters are read from, removed at the end.
class ResolvConfParamsTest : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/ostrelle-resolv-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(ResolvConfParamsTest, ReadsTheGivenFileAndTheHostNameUnderProc) {
    dns::ResolverPaths paths = test::pathsUnder(dir_);
    std::filesystem::create_directories(paths.proc / "sys/kernel");
    std::ofstream(paths.proc / "sys/kernel/hostname") << "box.lab.example\n";
    std::ofstream(path("resolv.conf")) << "nameserver 192.0.2.53\nnameserver 2001:db8::53\n";
    paths.resolvConf = path("resolv.conf");
    const auto info = dns::ResolvConfParams(paths).query();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->domainName, "lab.example");
    EXPECT_EQ(info->dnsServers, (std::vector<std::string>{"192.0.2.53", "2001:db8::53"}));
}

// Only a regular file of at most 64 KiB is read: a device, a FIFO nobody writes, a directory or
// a longer file reads as absent (this machine's server), at once.
TEST_F(ResolvConfParamsTest, AnythingButARegularFileReadsAsAbsent) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(path("dir"));
    for (const std::string& file :
         {std::string("/dev/zero"), path("fifo"), path("dir"), path("missing")}) {
        const auto info = dns::ResolvConfParams(test::onlyResolvConf(file)).query();
        ASSERT_TRUE(info) << file;
        EXPECT_EQ(info->dnsServers, std::vector<std::string>{"127.0.0.1"}) << file;
    }

    std::ofstream(path("big")) << "nameserver 10.0.0.1\n"
                               << std::string(64 * 1024, '#') << "\nnameserver 10.0.0.2\n";
    EXPECT_EQ(dns::ResolvConfParams(test::onlyResolvConf(path("big"))).query()->dnsServers,
              std::vector<std::string>{"127.0.0.1"});
}

}  // namespace

// The kernel's route lookup inside network namespaces the test makes, with two links for the
// routes to go over.
#include <gtest/gtest.h>
#include <net/if.h>

#include <optional>
#include <string>
#include <vector>

#include "core/route_lookup.h"
#include "tests/net/netns.h"
#include "tests/net/netns_chain.h"

namespace {

using namespace std::chrono_literals;
using testnet::Netns;
using IpCommands = std::vector<std::vector<std::string>>;

// Links one and two, up, each with an address of either family and no route beyond its subnet; each
// is one end of a veth pair whose other end, up too, stays in the namespace unaddressed.
void twoLinks(const Netns& ns) {
    const char* addresses[][4] = {{"one", "one-peer", "10.0.1.1/24", "fd00:1::1/64"},
                                  {"two", "two-peer", "10.0.2.1/24", "fd00:2::1/64"}};
    for (const auto& [link, peer, v4, v6] : addresses) {
        ns.ip({"link", "add", "name", link, "type", "veth", "peer", "name", peer});
        // A veth end has carrier only while its peer is up too.
        ns.ip({"link", "set", peer, "up"});
        ns.ip({"link", "set", link, "up"});
        ns.ip({"addr", "add", v4, "dev", link});
        // Without nodad the address would stay tentative during duplicate address detection, and
        // the kernel would not yet use it as a source.
        ns.ip({"addr", "add", v6, "dev", link, "nodad"});
    }
}

// The links the lookups chose, by name; empty for none.
struct Chosen {
    // The first two come from the Internet route lookup, the third from the separate question for
    // the default interface.
    std::string ipv4, ipv6, defaultInterface;
    bool operator==(const Chosen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both sides of a failed comparison
// with it.
void PrintTo(const Chosen& c, std::ostream* os) {
    *os << "{ipv4 '" << c.ipv4 << "', ipv6 '" << c.ipv6 << "', default '" << c.defaultInterface
        << "'}";
}

// The callback fills chosen through a reference, so callInside has to finish it, in this process,
// before chosen is returned.
Chosen lookUpIn(const Netns& ns) {
    Chosen chosen;
    ns.callInside([&chosen] {
        // Interface indexes belong to a namespace, so the translation to names has to run inside
        // it too. An index that is neither link's comes out as "index 7", say, which keeps a wrong
        // choice distinct from no choice.
        const auto name = [](std::optional<int> index) -> std::string {
            for (const char* link : {"one", "two"})
                if (index && static_cast<unsigned>(*index) == ::if_nametoindex(link)) return link;
            return index ? "index " + std::to_string(*index) : "";
        };
        const core::InternetRoutes routes = core::lookUpInternetRoutes(core::Clock::now() + 500ms);
        chosen.ipv4 = name(routes.ipv4);
        chosen.ipv6 = name(routes.ipv6);
        if (const auto route = core::defaultRouteInterface()) {
            chosen.defaultInterface = name(route->index);
            // The name reported with the route has to agree with the one its index gives here.
            EXPECT_EQ(route->name, chosen.defaultInterface);
        }
    });
    return chosen;
}

TEST(RouteLookupInNamespaces, TheKernelChoosesTheLink) {
    if (const std::string why = testnet::NetnsChain::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* what;
        // Arguments of ip commands, run in this order once the links are up; some add rules rather
        // than routes.
        IpCommands routes;
        Chosen expected;
    };
    // In the metric case 100 beats 600, so both families leave over two. A reject route wins the
    // same way, 10 against 100, and ends the lookup with an error instead of falling back to the
    // working route, hence no link. The added rules have priority 100 and are consulted before the
    // main table's rule at 32766.
    const Case cases[] = {
        {"no default route", {}, {"", "", ""}},
        {"IPv4 is the default interface when both families have a route",
         {{"route", "add", "default", "via", "10.0.1.2"},
          {"-6", "route", "add", "default", "via", "fd00:2::2"}},
         {"one", "two", "one"}},
        {"IPv6 alone", {{"-6", "route", "add", "default", "via", "fd00:2::2"}}, {"", "two", "two"}},
        {"the lower metric",
         {{"route", "add", "default", "via", "10.0.1.2", "metric", "600"},
          {"route", "add", "default", "via", "10.0.2.2", "metric", "100"},
          {"-6", "route", "add", "default", "via", "fd00:1::2", "metric", "600"},
          {"-6", "route", "add", "default", "via", "fd00:2::2", "metric", "100"}},
         {"two", "two", "two"}},
        {"default routes in a table no rule looks up",
         {{"route", "add", "default", "via", "10.0.1.2", "table", "100"},
          {"-6", "route", "add", "default", "via", "fd00:1::2", "table", "100"}},
         {"", "", ""}},
        {"a rule sends ordinary traffic to another table than the main one",
         {{"route", "add", "default", "via", "10.0.1.2"},
          {"-6", "route", "add", "default", "via", "fd00:1::2"},
          {"route", "add", "default", "via", "10.0.2.2", "table", "100"},
          {"-6", "route", "add", "default", "via", "fd00:2::2", "table", "100"},
          {"-4", "rule", "add", "lookup", "100", "priority", "100"},
          {"-6", "rule", "add", "lookup", "100", "priority", "100"}},
         {"two", "two", "two"}},
        {"reject routes ahead of working ones",
         {{"route", "add", "blackhole", "default", "metric", "10"},
          {"route", "add", "default", "via", "10.0.1.2", "metric", "100"},
          {"-6", "route", "add", "unreachable", "default", "metric", "10"},
          {"-6", "route", "add", "default", "via", "fd00:1::2", "metric", "100"}},
         {"", "", ""}},
        // The kernel takes the Internet's address for one of its own: no link leads there.
        {"local routes for the Internet address ahead of default routes",
         {{"route", "add", "default", "via", "10.0.1.2"},
          {"-6", "route", "add", "default", "via", "fd00:1::2"},
          {"route", "add", "local", "198.41.0.0/16", "dev", "one"},
          {"-6", "route", "add", "local", "2001:503:ba3e::/48", "dev", "one"}},
         {"", "", ""}},
        {"a prohibit route for IPv4, IPv6 still routed",
         {{"route", "add", "prohibit", "default"},
          {"-6", "route", "add", "default", "via", "fd00:2::2"}},
         {"", "two", "two"}},
    };
    for (const Case& c : cases) {
        // A new namespace for each case keeps the routes and rules of one from deciding the next.
        Netns ns;
        // The links come first: the kernel refuses a route whose gateway it cannot reach over a
        // link that is up.
        twoLinks(ns);
        for (const auto& route : c.routes) ns.ip(route);
        EXPECT_EQ(lookUpIn(ns), c.expected) << c.what;
    }
}

}  // namespace

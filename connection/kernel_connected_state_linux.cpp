// Default routes from /proc/net/route and /proc/net/ipv6_route, links from /sys/class/net,
// addresses from the routes and /proc/net/if_inet6, proxies and PATH from the environment.
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/route.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include "connection/kernel_connected_state.h"
#include "core/text.h"

extern char** environ;

namespace connection {
namespace {

namespace fs = std::filesystem;

// The scopes of /proc/net/if_inet6 that every interface has by itself: ::1 and fe80::/10.
constexpr unsigned long kIpv6HostScope = 0x10;
constexpr unsigned long kIpv6LinkScope = 0x20;

std::optional<unsigned long> number(std::string_view text, int base) {
    if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// A line of a route table; only routes that are up and not reject routes (unreachable,
// prohibit, blackhole) are kept.
struct Route {
    std::string interface;
    bool isDefault = false;
    unsigned long flags = 0;
    unsigned long metric = 0;
};

using Words = std::vector<std::string>;

// The routes of a table file, after its header lines; read() makes a route of the words of a
// line, or nothing of a line it cannot read.
template <class Read>
std::vector<Route> readRoutes(const fs::path& file, int headerLines, Read read) {
    std::vector<Route> routes;
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i < headerLines; ++i) std::getline(in, line);
    while (std::getline(in, line)) {
        const std::optional<Route> route = read(core::splitWords(line));
        if (route && (route->flags & RTF_UP) && !(route->flags & RTF_REJECT))
            routes.push_back(*route);
    }
    return routes;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT, in hex but Metric.
std::vector<Route> ipv4Routes(const fs::path& proc) {
    return readRoutes(proc / "net/route", 1, [](const Words& w) -> std::optional<Route> {
        if (w.size() < 8) return std::nullopt;
        const auto dest = number(w[1], 16), flags = number(w[3], 16), metric = number(w[6], 10),
                   mask = number(w[7], 16);
        if (!dest || !flags || !metric || !mask) return std::nullopt;
        return Route{w[0], *dest == 0 && *mask == 0, *flags, *metric};
    });
}

// Destination, its prefix length, source, its prefix length, next hop, metric, reference
// count, use, flags, device; all but the device in hex, with no header line.
std::vector<Route> ipv6Routes(const fs::path& proc) {
    return readRoutes(proc / "net/ipv6_route", 0, [](const Words& w) -> std::optional<Route> {
        if (w.size() < 10 || w[0].size() != 32) return std::nullopt;
        const auto length = number(w[1], 16), metric = number(w[5], 16), flags = number(w[8], 16);
        if (!length || !metric || !flags) return std::nullopt;
        const bool anyDestination = w[0].find_first_not_of('0') == std::string::npos;
        return Route{w[9], anyDestination && *length == 0, *flags, *metric};
    });
}

// The default route that traffic of the family takes: the one of lowest metric.
const Route* defaultRouteInEffect(const std::vector<Route>& routes) {
    const Route* best = nullptr;
    for (const Route& r : routes)
        if (r.isDefault && (!best || r.metric < best->metric)) best = &r;
    return best;
}

struct Link {
    unsigned long flags = 0;
    unsigned long type = 0;  // ARPHRD_*; 0 when unknown
};

std::optional<unsigned long> readNumber(const fs::path& file, int base) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) return std::nullopt;
    return number(word, base);
}

std::map<std::string, Link> links(const fs::path& sys) {
    std::map<std::string, Link> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(sys / "class/net", error)) {
        const fs::path dir = entry.path();
        found[dir.filename().string()] = Link{readNumber(dir / "flags", 16).value_or(0),
                                              readNumber(dir / "type", 10).value_or(0)};
    }
    return found;
}

// Interfaces with an address of their own. The kernel lists IPv4 addresses by interface only
// through the route it makes for each address's subnet or peer, a route without a gateway;
// IPv6 addresses count unless they are the link-local or host ones every interface gets.
std::set<std::string> addressedInterfaces(const fs::path& proc, const std::vector<Route>& ipv4) {
    std::set<std::string> names;
    for (const Route& r : ipv4)
        if (!(r.flags & RTF_GATEWAY) && !r.isDefault) names.insert(r.interface);
    std::ifstream in(proc / "net/if_inet6");
    std::string line;
    // Address, interface index, prefix length, scope, flags, device.
    while (std::getline(in, line)) {
        const Words w = core::splitWords(line);
        if (w.size() < 6) continue;
        const auto scope = number(w[3], 16);
        if (scope && *scope != kIpv6LinkScope && *scope != kIpv6HostScope) names.insert(w[5]);
    }
    return names;
}

bool proxySet(const Environment& environment) {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        const auto it = environment.find(name);
        if (it != environment.end() && !it->second.empty()) return true;
    }
    return false;
}

bool executableFile(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    const auto anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !error && fs::is_regular_file(status) &&
           (status.permissions() & anyExec) != fs::perms::none;
}

// pppd in an absolute directory of PATH or in one of the system's program directories.
bool pppdInstalled(const Environment& environment, const std::vector<fs::path>& programDirs) {
    std::vector<fs::path> dirs;
    if (const auto path = environment.find("PATH"); path != environment.end()) {
        for (const std::string& dir : core::splitWords(path->second, ":"))
            if (dir.front() == '/') dirs.emplace_back(dir);
    }
    dirs.insert(dirs.end(), programDirs.begin(), programDirs.end());
    for (const fs::path& dir : dirs)
        if (executableFile(dir / "pppd")) return true;
    return false;
}

}  // namespace

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

ConnectedState KernelConnectedState::query() {
    ConnectedState state;
    const std::map<std::string, Link> interfaces = links(roots_.sys);
    const std::vector<Route> ipv4 = ipv4Routes(roots_.proc);
    for (const std::vector<Route>& routes : {ipv4, ipv6Routes(roots_.proc)}) {
        const Route* route = defaultRouteInEffect(routes);
        if (!route) continue;
        state.result = 1;
        const auto link = interfaces.find(route->interface);
        const unsigned long type = link == interfaces.end() ? 0 : link->second.type;
        const bool modem = type == ARPHRD_PPP || type == ARPHRD_RAWIP;
        state.flags |= modem ? kConnectionModem : kConnectionLan;
    }

    const Environment environment = roots_.environment();
    if (proxySet(environment)) state.flags |= kConnectionProxy;
    if (pppdInstalled(environment, roots_.programDirs)) state.flags |= kRasInstalled;

    const std::set<std::string> addressed = addressedInterfaces(roots_.proc, ipv4);
    bool otherUp = false;
    for (const auto& [name, link] : interfaces) {
        if (!(link.flags & IFF_UP) || (link.flags & IFF_LOOPBACK)) continue;
        otherUp = true;
        if (addressed.count(name)) state.flags |= kConnectionConfigured;
    }
    if (!otherUp) state.flags |= kConnectionOffline;
    return state;
}

}  // namespace connection

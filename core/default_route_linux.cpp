// The default route from /proc/net/route and /proc/net/ipv6_route, read through the small-file
// reader.
#include <linux/route.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/default_route.h"
#include "core/small_file.h"
#include "core/text.h"

namespace core {
namespace {

std::optional<unsigned long> number(std::string_view text, int base = 16) {
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

struct DefaultRoute {
    std::string interface;
    unsigned long metric = 0;
};

// The default route of lowest metric among the table's lines, after its header lines. fields()
// gives a line's default route, or nothing for any other line.
template <class Fields>
std::optional<std::string> lowestMetric(const std::string& table, int headerLines, Fields fields) {
    std::optional<DefaultRoute> best;
    std::size_t start = 0;
    for (int line = 0; start < table.size(); ++line) {
        const std::size_t end = std::min(table.find('\n', start), table.size());
        const auto words = splitWords(std::string_view(table).substr(start, end - start));
        start = end + 1;
        if (line < headerLines) continue;
        const std::optional<DefaultRoute> route = fields(words);
        if (route && (!best || route->metric < best->metric)) best = route;
    }
    if (!best) return std::nullopt;
    return best->interface;
}

bool inEffect(unsigned long flags) { return (flags & RTF_UP) && !(flags & RTF_REJECT); }

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...: all hex but the decimal metric.
std::optional<DefaultRoute> ipv4Default(const std::vector<std::string>& w) {
    if (w.size() < 8) return std::nullopt;
    const auto destination = number(w[1]), flags = number(w[3]), metric = number(w[6], 10),
               mask = number(w[7]);
    if (!destination || !flags || !metric || !mask) return std::nullopt;
    if (*destination != 0 || *mask != 0 || !inEffect(*flags)) return std::nullopt;
    return DefaultRoute{w[0], *metric};
}

// Destination, prefix length, source, prefix length, next hop, metric, references, use, flags,
// device; all hex but the device, no header line.
std::optional<DefaultRoute> ipv6Default(const std::vector<std::string>& w) {
    if (w.size() < 10 || w[0].size() != 32) return std::nullopt;
    const auto length = number(w[1]), metric = number(w[5]), flags = number(w[8]);
    if (!length || !metric || !flags) return std::nullopt;
    if (w[0].find_first_not_of('0') != std::string::npos || *length != 0 || !inEffect(*flags))
        return std::nullopt;
    return DefaultRoute{w[9], *metric};
}

}  // namespace

std::optional<std::string> defaultRouteInterface(const std::filesystem::path& proc) {
    if (auto v4 = lowestMetric(readSmallFile(proc / "net/route"), 1, ipv4Default)) return v4;
    return lowestMetric(readSmallFile(proc / "net/ipv6_route"), 0, ipv6Default);
}

}  // namespace core

// LoadDnsConfig and its helpers: network parameters first, six configuration sources for the gaps.
#include "dns/load_dns_config.h"

#include <array>
#include <vector>

#include "core/text.h"

namespace dns {
namespace {

struct FallbackRow {
    ConfigSource source;
    bool setsServers;  // else the domain
};

// In this order; the last non-empty value of each kind wins.
constexpr std::array<FallbackRow, 6> kFallbackRows{{
    {ConfigSource::OlderStackServers, true},
    {ConfigSource::OlderStackDomain, false},
    {ConfigSource::ConfiguredServers, true},
    {ConfigSource::ConfiguredDomain, false},
    {ConfigSource::DhcpServers, true},
    {ConfigSource::DhcpDomain, false},
}};

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

}  // namespace

void LoadDnsConfig(modMXQuery& state, ResolverSources& sources) {
    std::string servers;
    std::string domain;

    if (const auto info = sources.networkParams.query()) {
        // The system's list always has a first entry, so one is visited even when empty.
        const std::vector<std::string> chain =
            info->dnsServers.empty() ? std::vector<std::string>{""} : info->dnsServers;
        for (const std::string& address : chain) servers += TrimAtNul(address) + ",";
        domain = TrimAtNul(info->domainName);
    }

    if (servers.empty() || domain.empty()) {
        for (const FallbackRow& row : kFallbackRows) {
            const std::string value = ReadConfigString(sources.config, row.source, "");
            if (value.empty()) continue;
            if (row.setsServers)
                servers = value + ",";
            else
                domain = value;
        }
    }

    for (char& c : servers)
        if (c == ' ') c = ',';
    if (!servers.empty() && servers.back() == ',') servers.pop_back();

    state.DnsServers = servers.empty() ? std::vector<std::string>{} : splitAt(servers, ',');
    state.DnsServerCount = static_cast<std::int32_t>(state.DnsServers.size());
    state.LocalDomain = domain;

    const std::vector<std::string> labels = splitAt(domain, '.');
    const auto n = labels.size();
    state.RootDomain = n >= 2 ? labels[n - 2] + "." + labels[n - 1] : domain;
}

std::string TrimAtNul(const std::string& text) {
    const auto nul = text.find('\0');
    if (nul == std::string::npos) return text;
    return core::trimSpaces(std::string_view(text).substr(0, nul));
}

std::string ReadConfigString(ConfigSources& sources, ConfigSource source,
                             const std::string& defaultValue) {
    try {
        if (auto text = sources.read(source)) return std::move(*text);
    } catch (...) {
        // A source that cannot be read counts as absent.
    }
    return defaultValue;
}

}  // namespace dns

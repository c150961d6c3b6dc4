// LoadDnsConfig and its helpers: network parameters first, six registry values for the gaps.
#include "dns/load_dns_config.h"

#include <array>
#include <vector>

#include "core/text.h"

namespace dns {
namespace {

struct RegistryRow {
    const char* subKey;
    const char* valueName;
    bool setsServers;  // else the domain
};

constexpr const char* kVxdPath = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
constexpr const char* kTcpipPath = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// In this order; the last non-empty value of each kind wins.
constexpr std::array<RegistryRow, 6> kRegistryRows{{
    {kVxdPath, "NameServer", true},
    {kVxdPath, "Domain", false},
    {kTcpipPath, "NameServer", true},
    {kTcpipPath, "Domain", false},
    {kTcpipPath, "DhcpNameServer", true},
    {kTcpipPath, "DHCPDomain", false},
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

    NetworkParams& params = sources.networkParams;
    if (IsApiAvailable(sources.libraries, params.libraryName(), params.functionName())) {
        if (const auto info = params.query()) {
            // The system's list always has a first entry, so one is visited even when empty.
            const std::vector<std::string> chain =
                info->dnsServers.empty() ? std::vector<std::string>{""} : info->dnsServers;
            for (const std::string& address : chain) servers += TrimAtNul(address) + ",";
            domain = TrimAtNul(info->domainName);
        }
    }

    if (servers.empty() || domain.empty()) {
        for (const RegistryRow& row : kRegistryRows) {
            const std::string value = ReadRegistryString(
                sources.registry, RegistryRoot::LocalMachine, row.subKey, row.valueName, "");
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

std::string ReadRegistryString(Registry& registry, RegistryRoot root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue) {
    std::string result = defaultValue;
    Registry::Key key = 0;
    if (registry.openKey(root, subKey, 0, kKeyRead, key) != kErrorSuccess) return result;
    try {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        if (registry.queryValue(key, valueName, type, nullptr, size) == kErrorSuccess && size > 0) {
            std::vector<std::uint8_t> data(size);
            std::uint32_t filled = size;
            if (registry.queryValue(key, valueName, type, data.data(), filled) == kErrorSuccess) {
                // Exactly one byte is dropped: the terminating NUL of a string value.
                result.assign(data.begin(), data.begin() + (size - 1));
            }
        }
    } catch (...) {
        // A failing read leaves the result as it stood; the key is still closed below.
    }
    registry.closeKey(key);
    return result;
}

bool IsApiAvailable(LibraryLoader& libraries, const std::string& library,
                    const std::string& function) {
    if (LibraryLoader::Handle loaded = libraries.loadedLibrary(library))
        return libraries.exportsFunction(loaded, function);
    LibraryLoader::Handle own = libraries.loadLibrary(library);
    if (!own) return false;
    const bool found = libraries.exportsFunction(own, function);
    libraries.freeLibrary(own);
    return found;
}

}  // namespace dns

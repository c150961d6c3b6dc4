// The configuration sources from systemd-resolved's and the DHCP clients' files, every one read
// through the small-file reader.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/small_file.h"
#include "dns/config_sources.h"
#include "dns/dhcp_leases.h"
#include "dns/resolv_conf.h"

namespace dns {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> joined(const std::vector<std::string>& servers) {
    if (servers.empty()) return std::nullopt;
    std::string text = servers.front();
    for (auto s = servers.begin() + 1; s != servers.end(); ++s) text += " " + *s;
    return text;
}

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// dhclient*.leases in name order, so that of equally new leases the choice does not depend on
// the order the directory lists them in.
std::vector<fs::path> dhclientFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("dhclient") && name.ends_with(".leases"))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// NetworkManager and systemd-networkd name their files by the interface's index, dhclient its
// leases by the interface's name.
std::optional<LeaseDns> dhcpLease(const ResolverPaths& paths,
                                  const std::optional<core::RouteInterface>& interface) {
    if (!interface) return std::nullopt;
    const std::string index = std::to_string(interface->index);
    // The device file says whether NetworkManager runs the interface; what it learnt for the
    // resolver, before any local stub, is in no-stub-resolv.conf.
    if (managedByNetworkManager(core::readSmallFile(paths.networkManager / "devices" / index))) {
        const ResolvConf conf =
            parseResolvConf(core::readSmallFile(paths.networkManager / "no-stub-resolv.conf"));
        return LeaseDns{conf.servers, conf.domain.value_or("")};
    }
    const std::string networkd = core::readSmallFile(paths.networkdLeases / index);
    if (!networkd.empty()) return parseNetworkdLease(networkd);
    std::vector<DhclientLease> leases;
    for (const fs::path& file : dhclientFiles(paths.dhclientLeases)) {
        std::vector<DhclientLease> found =
            dhclientLeases(core::readSmallFile(file), interface->name);
        leases.insert(leases.end(), found.begin(), found.end());
    }
    return newestLease(leases);
}

}  // namespace

std::optional<std::string> LinuxConfigSources::read(ConfigSource source) {
    switch (source) {
        case ConfigSource::OlderStackServers:
        case ConfigSource::OlderStackDomain:
            return std::nullopt;
        case ConfigSource::ConfiguredServers:
            return joined(parseResolvConf(core::readSmallFile(paths_.resolvedUpstream)).servers);
        case ConfigSource::ConfiguredDomain:
            return nonEmpty(
                parseResolvConf(core::readSmallFile(paths_.resolvedUpstream)).domain.value_or(""));
        case ConfigSource::DhcpServers:
            if (const auto lease = dhcpLease(paths_, routeInterface_()))
                return joined(lease->servers);
            return std::nullopt;
        case ConfigSource::DhcpDomain:
            if (const auto lease = dhcpLease(paths_, routeInterface_()))
                return nonEmpty(lease->domain);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace dns

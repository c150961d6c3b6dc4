// The named configuration sources that fill what the network parameters leave open, each
// present with its text or absent; and the Linux files behind them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/route_lookup.h"
#include "dns/resolver_paths.h"

namespace dns {

enum class ConfigSource {
    OlderStackServers,  // the older network stack's server list and domain
    OlderStackDomain,
    ConfiguredServers,  // the servers and domain configured for the machine
    ConfiguredDomain,
    DhcpServers,  // what the DHCP server gave the interface that holds the default route
    DhcpDomain,
};

class ConfigSources {
  public:
    virtual ~ConfigSources() = default;
    // The source's text (server lists blank-separated), or nothing when it is absent.
    virtual std::optional<std::string> read(ConfigSource source) = 0;
};

// The interface that holds the default route, asked anew at each read of a DHCP source; tests
// give one of their own.
using RouteInterfaceSource = std::function<std::optional<core::RouteInterface>()>;

// Linux has no older stack, so its two sources are always absent. The configured servers and
// domain are systemd-resolved's upstream file; the DHCP ones come from the lease of the default
// route's interface: NetworkManager's, systemd-networkd's or ISC dhclient's newest, the first
// that exists. A missing or odd file is an absent source, never an error.
class LinuxConfigSources final : public ConfigSources {
  public:
    explicit LinuxConfigSources(ResolverPaths paths = {},
                                RouteInterfaceSource routeInterface = core::defaultRouteInterface)
        : paths_(std::move(paths)), routeInterface_(std::move(routeInterface)) {}
    std::optional<std::string> read(ConfigSource source) override;

  private:
    ResolverPaths paths_;
    RouteInterfaceSource routeInterface_;
};

}  // namespace dns

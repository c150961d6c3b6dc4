// Where the Linux sources of the resolver configuration live; tests point them at fixture trees.
#pragma once

#include <filesystem>

namespace dns {

struct ResolverPaths {
    // The C library's resolver file: the network parameters.
    std::filesystem::path resolvConf = "/etc/resolv.conf";
    // systemd-resolved's list of the servers it asks: the configured server and domain.
    std::filesystem::path resolvedUpstream = "/run/systemd/resolve/resolv.conf";
    // NetworkManager's run-time state: devices/<ifindex> and no-stub-resolv.conf.
    std::filesystem::path networkManager = "/run/NetworkManager";
    // systemd-networkd's DHCP leases, one file per interface index.
    std::filesystem::path networkdLeases = "/run/systemd/netif/leases";
    // ISC dhclient's lease files, dhclient*.leases.
    std::filesystem::path dhclientLeases = "/var/lib/dhcp";
    // The host name, sys/kernel/hostname.
    std::filesystem::path proc = "/proc";
};

}  // namespace dns

// The DNS servers and domain that a DHCP client kept from its lease, read from the files of the
// three clients Linux machines run: NetworkManager, systemd-networkd and ISC dhclient.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dns {

struct LeaseDns {
    std::vector<std::string> servers;  // dotted IPv4 or RFC 5952 IPv6 texts, in lease order
    std::string domain;                // empty when the lease names none
};

// NetworkManager's run-time state of one device (/run/NetworkManager/devices/<ifindex>, a key
// file): true when its [device] group says managed=true, that is, NetworkManager runs the
// device and its DHCP client.
bool managedByNetworkManager(std::string_view deviceState);

// systemd-networkd's lease of one interface (/run/systemd/netif/leases/<ifindex>, KEY=VALUE
// lines): DNS= (blank-separated addresses) and DOMAINNAME=.
LeaseDns parseNetworkdLease(std::string_view text);

// One lease of an ISC dhclient lease file, and when it was obtained: its expiry less its lease
// time, in seconds since 1970 (UTC). Nothing when the lease does not say.
struct DhclientLease {
    LeaseDns dns;
    std::optional<std::int64_t> obtained;
};

// The lease declarations of a dhclient lease file (dhclient.leases(5), in the syntax of
// dhclient.conf(5)) for the interface, in file order: option domain-name-servers and option
// domain-name. Unterminated declarations and those of other interfaces are left out.
std::vector<DhclientLease> dhclientLeases(std::string_view text, std::string_view interface);

// The newest of the leases: the one obtained last, a lease that does not say when counting as
// older than one that does; of equal ones the later in the list, since the files are logs.
std::optional<LeaseDns> newestLease(const std::vector<DhclientLease>& leases);

}  // namespace dns

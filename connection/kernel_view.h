// What the kernel tells of the network at one moment, and the connection state it gives.
#pragma once

#include <optional>
#include <vector>

#include "connection/connected_state.h"
#include "core/ip_address.h"

namespace connection {

enum class LinkKind {
    Loopback,
    Modem,  // PPP or raw IP (cellular)
    Other,  // Ethernet, Wi-Fi, bridges, tunnels, ...
};

struct KernelLink {
    int index = 0;
    LinkKind kind = LinkKind::Other;
    bool up = false;       // switched on
    bool carrier = false;  // and operational: a cable, an association, a program behind a tun
};

struct KernelAddress {
    int link = 0;
    core::IpAddress address;
};

struct KernelView {
    std::vector<KernelLink> links;
    std::vector<KernelAddress> addresses;
    // The link through which the kernel would send ordinary traffic to the Internet, for IPv4
    // and for IPv6; none when it would refuse such traffic (no route, an unreachable,
    // prohibit or blackhole route).
    std::optional<int> ipv4Route{}, ipv6Route{};
    // False when some of it could not be read by the bound: a dump cut short or interrupted
    // twice, a route lookup unanswered. What is missing may be there.
    bool whole = true;
};

// Connected when a family's route goes through a link that is up with carrier; modem when such
// a link is a modem, LAN when it is any other kind; configured when a link other than loopback
// is up with an address that is not link-local (169.254/16, fe80::/10); offline when no link
// but loopback is up. Proxy, RAS installed and modem busy are not the kernel's to tell. A view
// that is not whole gives a state that is not whole, with what was read.
ConnectedState stateOfKernel(const KernelView& view);

// The kernel's view now, over rtnetlink: one dump of the links, one of the addresses (each
// asked again once when the kernel says the table changed while it was dumped), one route
// lookup per family. The answers are awaited 500 ms at most together; what has not come by
// then is left out and the view is not whole. Past 100,000 links or addresses are left out.
KernelView readKernelView();

}  // namespace connection

// The links over which the kernel would send ordinary traffic to the Internet, by its own route
// lookup.
#pragma once

#include <optional>
#include <string>

#include "core/fd_waiter.h"

namespace core {

// The link (its interface index) through which the kernel would send traffic for the Internet,
// for IPv4 and for IPv6; none when it would refuse such traffic (no route, an unreachable,
// prohibit or blackhole route, one for a local address) or did not answer.
struct InternetRoutes {
    std::optional<int> ipv4, ipv6;
    bool answered = true;  // false: a family's answer did not come by the deadline
};

// One route lookup per family over rtnetlink for an address of the Internet: the kernel's own
// answer, after its policy rules, every table, metrics and reject routes, at a cost that does
// not grow with the tables. Nothing is sent.
InternetRoutes lookUpInternetRoutes(Clock::time_point deadline);

struct RouteInterface {
    int index = 0;
    std::string name;
    bool operator==(const RouteInterface&) const = default;
};

// The interface of the IPv4 route, else of the IPv6 one, awaited 500 ms at most; nothing when
// neither family has a route.
std::optional<RouteInterface> defaultRouteInterface();

}  // namespace core

// The kernel's route lookup (RTM_GETROUTE) for one address of each family, and the name of the
// interface it gives.
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>

#include "core/route_lookup.h"
#include "core/rtnetlink_linux.h"

namespace core {
namespace {

using namespace std::chrono_literals;

// a.root-servers.net, 198.41.0.4 and 2001:503:ba3e::2:30: the Internet itself, which no local
// network routes on its own.
constexpr unsigned char kInternetV4[4] = {198, 41, 0, 4};
constexpr unsigned char kInternetV6[16] = {0x20, 0x01, 0x05, 0x03, 0xba, 0x3e, 0, 0,
                                           0,    0,    0,    0,    0,    0x02, 0, 0x30};

std::optional<int> routeLink(unsigned char family, const unsigned char* destination,
                             std::size_t size, Clock::time_point deadline, bool& answered) {
    rtnetlink::Bytes body;
    rtmsg route{};
    route.rtm_family = family;
    route.rtm_dst_len = static_cast<unsigned char>(size * 8);
    rtnetlink::append(body, route);
    rtnetlink::appendAttribute(body, RTA_DST, destination, size);
    std::optional<int> link;
    // Without a route, or with a reject route, the answer is an error and link stays empty.
    const rtnetlink::Answer answer =
        rtnetlink::ask(RTM_GETROUTE, 0, body, deadline, [&link](const nlmsghdr& message) {
            const rtmsg* found = rtnetlink::fixedPart<rtmsg>(message);
            if (message.nlmsg_type != RTM_NEWROUTE || !found || found->rtm_type != RTN_UNICAST)
                return false;
            rtnetlink::forEachAttribute<rtmsg>(
                message, [&](unsigned short type, const void* data, std::size_t length) {
                    int index = 0;
                    if (type != RTA_OIF || length != sizeof index) return;
                    std::memcpy(&index, data, sizeof index);
                    link = index;
                });
            return false;
        });
    answered = answered && answer == rtnetlink::Answer::Whole;
    return link;
}

}  // namespace

InternetRoutes lookUpInternetRoutes(Clock::time_point deadline) {
    InternetRoutes routes;
    routes.ipv4 = routeLink(AF_INET, kInternetV4, sizeof kInternetV4, deadline, routes.answered);
    routes.ipv6 = routeLink(AF_INET6, kInternetV6, sizeof kInternetV6, deadline, routes.answered);
    return routes;
}

std::optional<RouteInterface> defaultRouteInterface() {
    const InternetRoutes routes = lookUpInternetRoutes(Clock::now() + 500ms);
    const std::optional<int> index = routes.ipv4 ? routes.ipv4 : routes.ipv6;
    char name[IF_NAMESIZE];
    // The interface may have gone since the lookup.
    if (!index || ::if_indextoname(static_cast<unsigned>(*index), name) == nullptr)
        return std::nullopt;
    return RouteInterface{*index, name};
}

}  // namespace core

// Socket addresses of both families; the zone's interface is looked up by name or number.
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <string>

#include "core/socket_address.h"

namespace core {

namespace {

// Converts between the program's IpAddress and the IPv4 and IPv6 socket structures, in both
// directions. A zone made up wholly of digits is taken as the interface index without a lookup;
// other text, including a number too large for 32 bits, is looked up as an interface name. A
// failed lookup makes socketAddress return nothing, while ipAddressOf goes from index back to
// name.
std::optional<std::uint32_t> interfaceIndex(const std::string& zone) {
    std::uint32_t index = 0;
    const auto [end, ec] = std::from_chars(zone.data(), zone.data() + zone.size(), index);
    if (ec == std::errc() && end == zone.data() + zone.size()) return index;
    index = ::if_nametoindex(zone.c_str());
    if (index == 0) return std::nullopt;
    return index;
}

}  // namespace

std::optional<SocketAddress> socketAddress(const IpAddress& address, std::uint16_t port) {
    SocketAddress result;
    if (address.family == IpFamily::V4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&result.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = address.v4Address();
        // The length is that of the family's own structure, not of the larger storage that holds
        // it.
        result.length = sizeof(sockaddr_in);
        return result;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    std::memcpy(&in6->sin6_addr, address.bytes.data(), address.bytes.size());
    // Without a zone, sin6_scope_id keeps the 0 that the storage was initialised with.
    if (!address.scope.empty()) {
        const auto index = interfaceIndex(address.scope);
        if (!index) return std::nullopt;
        in6->sin6_scope_id = *index;
    }
    result.length = sizeof(sockaddr_in6);
    return result;
}

std::optional<IpAddress> ipAddressOf(const sockaddr* address, socklen_t length) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in)))
        return IpAddress::v4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    if (address->sa_family != AF_INET6 || length < socklen_t(sizeof(sockaddr_in6)))
        return std::nullopt;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    IpAddress result;
    result.family = IpFamily::V6;
    std::memcpy(result.bytes.data(), &in6->sin6_addr, result.bytes.size());
    if (in6->sin6_scope_id != 0) {
        char name[IF_NAMESIZE] = {};
        // An index that no longer has an interface still gives a zone: 7 becomes "7", which
        // interfaceIndex reads back as 7.
        result.scope = ::if_indextoname(in6->sin6_scope_id, name) != nullptr
                           ? std::string(name)
                           : std::to_string(in6->sin6_scope_id);
    }
    return result;
}

}  // namespace core

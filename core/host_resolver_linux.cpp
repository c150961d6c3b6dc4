// getaddrinfo behind the resolver interface.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string_view>

#include "core/host_resolver.h"
#include "core/socket_address.h"

namespace core {

namespace {

// The first address of the family, or nothing.
std::optional<IpAddress> lookUp(const std::string& host, int family, int flags) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || found == nullptr) return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    auto address = ipAddressOf(found->ai_addr, found->ai_addrlen);
    // A zone means something on its link alone, and answers from further away come without one.
    if (address && !isLinkLocalV6(*address)) address->scope.clear();
    return address;
}

// The IPv6 literal that host is, without the brackets URLs put around one; nothing for any other
// text.
std::optional<std::string> ipv6Literal(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto parsed = parseIpAddress(host);
    if (!parsed || parsed->family != IpFamily::V6) return std::nullopt;
    return std::string(host);
}

// An embedded NUL would silently shorten the name the resolver sees.
bool resolvable(const std::string& host) {
    return !host.empty() && host.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::uint32_t> SystemHostResolver::firstIPv4(const std::string& host) {
    if (!resolvable(host)) return std::nullopt;
    const auto found = lookUp(host, AF_INET, 0);
    if (!found) return std::nullopt;
    return found->v4Address();
}

std::optional<IpAddress> SystemHostResolver::firstAddress(const std::string& host) {
    if (!resolvable(host)) return std::nullopt;
    // The resolver turns a literal's zone into its interface, and refuses one that names none.
    if (const auto literal = ipv6Literal(host)) return lookUp(*literal, AF_INET6, AI_NUMERICHOST);
    // Whatever the IPv4 lookup failed on: a hosts file that names a host by its IPv6 address
    // alone fails it with "try again" where no DNS server can be reached.
    if (auto v4 = lookUp(host, AF_INET, 0)) return v4;
    return lookUp(host, AF_INET6, 0);
}

}  // namespace core

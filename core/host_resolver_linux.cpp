// getaddrinfo behind the resolver interface.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "core/host_resolver.h"

namespace core {

std::optional<std::uint32_t> SystemHostResolver::firstIPv4(const std::string& host) {
    // An embedded NUL would silently shorten the name the resolver sees.
    if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    return in->sin_addr.s_addr;
}

}  // namespace core

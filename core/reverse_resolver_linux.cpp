// getnameinfo behind the reverse resolver interface.
#include <netdb.h>

#include "core/reverse_resolver.h"
#include "core/socket_address.h"

namespace core {

std::optional<std::string> SystemReverseResolver::nameOf(const IpAddress& address) {
    const auto socket = socketAddress(address);
    if (!socket) return std::nullopt;
    char host[NI_MAXHOST];
    // NI_NAMEREQD: an address without a name is a failure, never its own text.
    if (::getnameinfo(socket->get(), socket->length, host, sizeof host, nullptr, 0, NI_NAMEREQD) !=
        0)
        return std::nullopt;
    return std::string(host);
}

}  // namespace core

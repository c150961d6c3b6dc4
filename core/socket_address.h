// IP addresses as the socket calls take and give them, zones turned into interface indexes.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>

#include "core/ip_address.h"

namespace core {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

// The socket address of address and port; nothing when its zone names no interface here.
std::optional<SocketAddress> socketAddress(const IpAddress& address, std::uint16_t port = 0);

// The address of an AF_INET or AF_INET6 socket address (a zone by its interface's name when it
// still has one, else by number); nothing for any other family or a short length.
std::optional<IpAddress> ipAddressOf(const sockaddr* address, socklen_t length);

}  // namespace core

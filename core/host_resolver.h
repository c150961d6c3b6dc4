// Host names to IP addresses through the system resolver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ip_address.h"

namespace core {

class HostResolver {
  public:
    virtual ~HostResolver() = default;
    // The host's first IPv4 address in network byte order, or nothing when the lookup fails.
    virtual std::optional<std::uint32_t> firstIPv4(const std::string& host) = 0;
    // The address to reach host at: an IPv6 literal (also in brackets, a link-local one with its
    // zone) is that address; anything else gives its first IPv4 address, and only a name that has
    // no IPv4 address at all its first IPv6 address. Nothing when the lookup fails.
    virtual std::optional<IpAddress> firstAddress(const std::string& host) = 0;
};

// Resolves through the system resolver (getaddrinfo, one family at a time, each in the order the
// system sorts its addresses).
class SystemHostResolver final : public HostResolver {
  public:
    std::optional<std::uint32_t> firstIPv4(const std::string& host) override;
    std::optional<IpAddress> firstAddress(const std::string& host) override;
};

}  // namespace core

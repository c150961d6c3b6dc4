// Host name to IPv4 address through the system resolver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core {

class HostResolver {
  public:
    virtual ~HostResolver() = default;
    // The host's first IPv4 address in network byte order, or nothing when the lookup fails.
    virtual std::optional<std::uint32_t> firstIPv4(const std::string& host) = 0;
};

// Resolves through the system resolver (getaddrinfo, AF_INET only).
class SystemHostResolver final : public HostResolver {
  public:
    std::optional<std::uint32_t> firstIPv4(const std::string& host) override;
};

}  // namespace core

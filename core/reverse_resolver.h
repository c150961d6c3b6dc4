// Host names of IP addresses through the system resolver.
#pragma once

#include <optional>
#include <string>

#include "core/ip_address.h"

namespace core {

class ReverseResolver {
  public:
    virtual ~ReverseResolver() = default;
    // The address's host name, found where the system looks for it (hosts file, DNS, ... in the
    // order of its name service switch); nothing when it has none. Blocks for as long as the
    // system takes, which nothing can shorten; may be called from several threads at once.
    virtual std::optional<std::string> nameOf(const IpAddress& address) = 0;
};

// getnameinfo with a name required, for either family.
class SystemReverseResolver final : public ReverseResolver {
  public:
    std::optional<std::string> nameOf(const IpAddress& address) override;
};

}  // namespace core

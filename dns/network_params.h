// The machine's network parameters as the resolver configuration reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dns {

struct NetworkParamsInfo {
    std::string domainName;
    // DNS server address texts in order. The first entry always exists in the system's answer;
    // an empty list reads as that one entry with an empty address.
    std::vector<std::string> dnsServers;
};

class NetworkParams {
  public:
    virtual ~NetworkParams() = default;
    // The library and function whose presence says that these parameters can be asked at all.
    virtual std::string libraryName() const = 0;
    virtual std::string functionName() const = 0;
    // The parameters, or nothing when the first (size) call did not ask for a buffer.
    virtual std::optional<NetworkParamsInfo> query() = 0;
};

}  // namespace dns

// The machine's network parameters as the resolver configuration reads them: the interface,
// and the Linux source behind it, the resolver configuration file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dns/resolver_paths.h"

namespace dns {

struct NetworkParamsInfo {
    std::string domainName;
    // DNS server address texts in order. The system's answer always holds a first entry; an
    // empty list reads as that one entry with an empty address.
    std::vector<std::string> dnsServers;
};

class NetworkParams {
  public:
    virtual ~NetworkParams() = default;
    // The parameters, or nothing when the system has none to give.
    virtual std::optional<NetworkParamsInfo> query() = 0;
};

// The resolver configuration file as the C library reads it, with the host name for the domain
// it leaves open. The C library always has parameters: a missing file means its defaults.
class ResolvConfParams final : public NetworkParams {
  public:
    explicit ResolvConfParams(const ResolverPaths& paths = {})
        : resolvConf_(paths.resolvConf), proc_(paths.proc) {}
    std::optional<NetworkParamsInfo> query() override;

  private:
    std::filesystem::path resolvConf_;
    std::filesystem::path proc_;
};

}  // namespace dns

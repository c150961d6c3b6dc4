// The machine's network parameters as the resolver configuration reads them: the interface,
// and the Linux source behind it, the resolver configuration file.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
    // The library and function whose presence says that these parameters can be asked at all.
    virtual std::string libraryName() const = 0;
    virtual std::string functionName() const = 0;
    // The parameters, or nothing when the system has none to give.
    virtual std::optional<NetworkParamsInfo> query() = 0;
};

// The resolver configuration file, read by the C library's rules, and the host name.
class ResolvConfParams final : public NetworkParams {
  public:
    explicit ResolvConfParams(std::string path = "/etc/resolv.conf") : path_(std::move(path)) {}
    // The C library's resolver, whose rules the file is read by.
    std::string libraryName() const override { return "libc.so.6"; }
    std::string functionName() const override { return "__res_ninit"; }
    std::optional<NetworkParamsInfo> query() override;

  private:
    std::string path_;
};

}  // namespace dns

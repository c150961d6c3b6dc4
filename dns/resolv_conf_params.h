// The network parameters of a Linux machine: its resolver configuration file.
#pragma once

#include <string>

#include "dns/network_params.h"

namespace dns {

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

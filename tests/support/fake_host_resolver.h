// Test double of the host resolver: a table of names and their addresses (dotted IPv4 or IPv6
// text); every name asked is kept, and written to a call log when given one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/dotted_address.h"
#include "core/host_resolver.h"
#include "core/ip_address.h"
#include "tests/support/call_log.h"

namespace test {

class FakeHostResolver final : public core::HostResolver {
  public:
    FakeHostResolver() = default;
    explicit FakeHostResolver(Log& log) : log_(&log) {}

    std::map<std::string, std::string> hosts;  // name -> dotted IPv4 or IPv6 address
    std::vector<std::string> asked;

    std::optional<std::uint32_t> firstIPv4(const std::string& host) override {
        const auto found = look(host);
        return found ? core::parseDotted(*found) : std::nullopt;
    }
    std::optional<core::IpAddress> firstAddress(const std::string& host) override {
        const auto found = look(host);
        return found ? core::parseIpAddress(*found) : std::nullopt;
    }

  private:
    std::optional<std::string> look(const std::string& host) {
        asked.push_back(host);
        if (log_) log_->push_back("resolve '" + host + "'");
        const auto found = hosts.find(host);
        if (found == hosts.end()) return std::nullopt;
        return found->second;
    }

    Log* log_ = nullptr;
};

}  // namespace test

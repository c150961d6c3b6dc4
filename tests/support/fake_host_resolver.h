// Test double of the host resolver: a table of names and their dotted addresses; every name
// asked is kept, and written to a call log when given one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/dotted_address.h"
#include "core/host_resolver.h"
#include "tests/support/call_log.h"

namespace test {

class FakeHostResolver final : public core::HostResolver {
  public:
    FakeHostResolver() = default;
    explicit FakeHostResolver(Log& log) : log_(&log) {}

    std::map<std::string, std::string> hosts;  // name -> dotted address
    std::vector<std::string> asked;

    std::optional<std::uint32_t> firstIPv4(const std::string& host) override {
        asked.push_back(host);
        if (log_) log_->push_back("resolve '" + host + "'");
        const auto found = hosts.find(host);
        if (found == hosts.end()) return std::nullopt;
        return core::parseDotted(found->second);
    }

  private:
    Log* log_ = nullptr;
};

}  // namespace test

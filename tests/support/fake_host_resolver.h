// Test double of the host resolver: a table of names and their addresses (dotted IPv4 or IPv6
// text); every name asked is kept, and written to a call log when given one. A name not in the
// table waits unanswered, with the caller's waiter, for as long as unanswered says, as a DNS
// server that never answers makes it; a wait cancelled is logged.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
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
    core::Clock::duration unanswered{};
    int prepared = 0;

    core::ResolvedHost firstAddress(const std::string& host, core::FdWaiter& waiter) override {
        if (const auto found = look(host)) return {core::parseIpAddress(*found)};
        const bool cancelled =
            unanswered > core::Clock::duration::zero() &&
            waiter.pauseUntil(core::Clock::now() + unanswered) == core::WaitResult::Cancelled;
        if (cancelled && log_) log_->push_back("resolve cancelled");
        return {std::nullopt, cancelled};
    }
    void prepare() override { ++prepared; }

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

// Test double of the configuration sources: the text of each present source, a source whose
// read fails, and every source asked, in order.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dns/config_sources.h"

namespace test {

class FakeConfigSources final : public dns::ConfigSources {
  public:
    std::map<dns::ConfigSource, std::string> present;  // every other source is absent
    std::set<dns::ConfigSource> failing;
    std::vector<dns::ConfigSource> reads;

    std::optional<std::string> read(dns::ConfigSource source) override {
        reads.push_back(source);
        if (failing.count(source)) throw std::runtime_error("source unreadable");
        const auto found = present.find(source);
        if (found == present.end()) return std::nullopt;
        return found->second;
    }
};

}  // namespace test

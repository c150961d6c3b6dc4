// Test double of the registry: string values by sub-key and name, missing keys, a failing read,
// and the opens, reads and closes counted.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dns/registry.h"

namespace test {

class FakeRegistry final : public dns::Registry {
  public:
    // (sub-key, value name) -> the value's bytes, its NUL included.
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::set<std::string> missingKeys;  // every other sub-key exists
    bool throwOnData = false;
    std::vector<std::string> reads;  // value names asked, in order
    int opened = 0;
    int closed = 0;

    void setString(const std::string& subKey, const std::string& name, const std::string& text) {
        values[{subKey, name}] = text + std::string(1, '\0');
    }

    long openKey(dns::RegistryRoot, const std::string& subKey, std::uint32_t options,
                 std::uint32_t access, Key& key) override {
        if (missingKeys.count(subKey) || options != 0 || access != dns::kKeyRead)
            return dns::kErrorFileNotFound;
        ++opened;
        openKeys_.push_back(subKey);
        key = openKeys_.size();
        return dns::kErrorSuccess;
    }
    long queryValue(Key key, const std::string& name, std::uint32_t&, std::uint8_t* data,
                    std::uint32_t& size) override {
        const auto found = values.find({openKeys_.at(key - 1), name});
        if (!data) reads.push_back(name);
        if (found == values.end()) return dns::kErrorFileNotFound;
        if (!data) {
            size = static_cast<std::uint32_t>(found->second.size());
            return dns::kErrorSuccess;
        }
        if (throwOnData) throw std::runtime_error("registry read failed");
        std::copy(found->second.begin(), found->second.begin() + size, data);
        return dns::kErrorSuccess;
    }
    void closeKey(Key) override { ++closed; }

  private:
    std::vector<std::string> openKeys_;
};

}  // namespace test

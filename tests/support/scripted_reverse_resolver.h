// Test double of the reverse resolver: names from a table, and addresses whose lookups hang
// until the test lets them go, as a resolver whose server never answers does; safe to call from
// several threads, and it counts how many lookups run at once and keeps which were asked.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/reverse_resolver.h"

namespace test {

class ScriptedReverseResolver final : public core::ReverseResolver {
  public:
    void name(const std::string& address, const std::string& name) {
        const std::lock_guard lock(mutex_);
        names_[address] = name;
    }
    // Lookups of the address ("*": of every address) hang until release().
    void hang(const std::string& address) {
        const std::lock_guard lock(mutex_);
        hanging_.insert(address);
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            hanging_.clear();
        }
        changed_.notify_all();
    }

    std::optional<std::string> nameOf(const core::IpAddress& address) override {
        const std::string text = core::ipText(address);
        std::unique_lock lock(mutex_);
        ++running_;
        asked_.push_back(text);
        mostAtOnce_ = std::max(mostAtOnce_, running_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !hanging_.contains(text) && !hanging_.contains("*"); });
        --running_;
        ++returned_;
        changed_.notify_all();
        const auto found = names_.find(text);
        if (found == names_.end()) return std::nullopt;
        return found->second;
    }

    // Waits up to timeout until exactly n lookups are under way; false if they never were.
    bool awaitRunning(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return running_ == n; });
    }
    // Waits up to timeout until n lookups have returned in all.
    bool awaitReturned(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return returned_ >= n; });
    }
    int mostAtOnce() const {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    // The addresses whose lookups have started, in the order they started.
    std::vector<std::string> asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> names_;
    std::set<std::string> hanging_;
    std::vector<std::string> asked_;
    int running_ = 0, mostAtOnce_ = 0, returned_ = 0;
};

}  // namespace test

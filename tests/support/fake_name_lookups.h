// Test double of the name lookups: every lookup asked is kept, and the test answers it, late or
// never, as a resolver would.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/name_lookups.h"

namespace test {

class FakeNameLookups final : public core::NameLookups {
  public:
    struct Asked {
        core::IpAddress address;
        std::chrono::milliseconds bound;
        Answer answer;
        bool settled = false;  // answered or given up
    };
    std::vector<Asked> asked;
    int prepares = 0;

    void lookUp(const core::IpAddress& address, std::chrono::milliseconds bound,
                Answer answer) override {
        asked.push_back({address, bound, std::move(answer)});
    }
    void abandon() override {
        for (Asked& a : asked) a.settled = true;
    }
    void prepare() override { ++prepares; }
    std::size_t pending() const override {
        std::size_t n = 0;
        for (const Asked& a : asked) n += a.settled ? 0 : 1;
        return n;
    }

    // Answers lookup i with name, as the real ones do: only while it is pending.
    void answer(std::size_t i, const std::string& name) {
        Asked& a = asked.at(i);
        if (a.settled) return;
        a.settled = true;
        a.answer(name);
    }
    // Answers every pending lookup of the address.
    void answer(const std::string& address, const std::string& name) {
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (core::ipText(asked[i].address) == address) answer(i, name);
    }
    std::vector<std::string> addresses() const {
        std::vector<std::string> out;
        for (const Asked& a : asked) out.push_back(core::ipText(a.address));
        return out;
    }
};

}  // namespace test

// An account lookup for tests: answers from a script and records what each call was given.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_lookup.h"

namespace test {

class ScriptedAccountLookup final : public accounts::AccountLookup {
  public:
    struct Call {
        std::optional<std::string> systemName;
        std::string accountName;
        std::uint32_t sidSize;
        std::uint32_t domainSize;
        std::string domain;
    };

    // Each answer's domain replaces the buffer when set; otherwise the buffer comes back as is.
    struct Answer {
        bool found = false;
        std::uint32_t sidSize = 0;
        std::uint32_t domainSize = 0;
        std::optional<std::string> domain;
    };

    std::deque<Answer> answers;
    std::vector<Call> calls;
    std::function<void()> during;  // runs inside each call

    accounts::AccountLookupResult lookupAccountName(const std::optional<std::string>& systemName,
                                                    const std::string& accountName,
                                                    std::span<std::uint8_t>, std::uint32_t sidSize,
                                                    std::string domain,
                                                    std::uint32_t domainSize) override {
        calls.push_back({systemName, accountName, sidSize, domainSize, domain});
        if (during) during();
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return {answer.found, answer.sidSize, answer.domainSize, answer.domain.value_or(domain)};
    }
};

}  // namespace test

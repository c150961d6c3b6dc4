// A credentials prompt for tests: gives its answers in order and counts how often it was asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/credentials.h"

namespace test {

class ScriptedCredentialsPrompt final : public accounts::CredentialsPrompt {
  public:
    // Nothing stands for Cancel; a prompt asked past its answers cancels too.
    std::deque<std::optional<std::pair<std::string, std::string>>> answers;
    std::vector<std::string> askedFor;
    std::function<void()> during;  // runs while the prompt is up, as the user's actions would

    std::optional<accounts::Credentials> ask(const std::string& computer) override {
        askedFor.push_back(computer);
        if (during) during();
        if (answers.empty() || !answers.front()) {
            if (!answers.empty()) answers.pop_front();
            return std::nullopt;
        }
        auto [user, password] = *answers.front();
        answers.pop_front();
        return accounts::Credentials(user, password);
    }
};

}  // namespace test

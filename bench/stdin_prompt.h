// A credentials prompt for the runners: says it was asked, then reads the user name and the
// password from the next two lines of standard input (none: Cancel).
#pragma once

#include <cstdio>
#include <iostream>
#include <string>

#include "accounts/credentials.h"

namespace bench {

class StdinPrompt final : public accounts::CredentialsPrompt {
  public:
    std::optional<accounts::Credentials> ask(const std::string& computer) override {
        std::printf("prompt: %s\n", computer.c_str());
        std::fflush(stdout);
        std::string user, password;
        if (!std::getline(std::cin, user) || !std::getline(std::cin, password)) return std::nullopt;
        return accounts::Credentials(user, password);
    }
};

}  // namespace bench

// A user name and password for named-computer requests, and who is asked for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/netapi/secret_buffer.h"

namespace accounts {

// The password lives in a secret buffer of its own: never copied, wiped when the object goes.
struct Credentials {
    std::string user;
    netapi::SecretBuffer password;
    bool fits = true;  // false when the password given was too long for its buffer

    Credentials() = default;
    Credentials(std::string u, std::string_view p) : user(std::move(u)), fits(password.assign(p)) {}
    Credentials(std::string u, netapi::SecretBuffer p)
        : user(std::move(u)), password(std::move(p)) {}
};

// Why these cannot be sent to a computer (a line break, a NUL, too long), or nothing.
std::optional<std::string> credentialsProblem(const Credentials& credentials);

class CredentialsPrompt {
  public:
    virtual ~CredentialsPrompt() = default;
    // Asks the user how to log on to the computer that refused a request; nothing means Cancel.
    virtual std::optional<Credentials> ask(const std::string& computer) = 0;
};

}  // namespace accounts

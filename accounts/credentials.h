// A user name and password for one named-computer request, and who is asked for them.
#pragma once

#include <optional>
#include <string>

#include "accounts/netapi/netapi_protocol.h"

namespace accounts {

// Held only for the request; the password is wiped when the object goes.
struct Credentials {
    std::string user;
    std::string password;

    Credentials() = default;
    Credentials(std::string u, std::string p) : user(std::move(u)), password(std::move(p)) {}
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    Credentials(Credentials&&) = default;
    Credentials& operator=(Credentials&&) = default;
    ~Credentials() { netapi::wipeSecret(password); }
};

class CredentialsPrompt {
  public:
    virtual ~CredentialsPrompt() = default;
    // Asks the user how to log on to the computer that refused a request; nothing means Cancel.
    virtual std::optional<Credentials> ask(const std::string& computer) = 0;
};

}  // namespace accounts

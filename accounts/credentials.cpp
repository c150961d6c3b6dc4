// The helper's limits on what it is sent.
#include "accounts/credentials.h"

#include "accounts/netapi/netapi_protocol.h"

namespace accounts {

std::optional<std::string> credentialsProblem(const Credentials& credentials) {
    if (!credentials.fits ||
        credentials.user.size() + credentials.password.size() > netapi::kCredentialsLimit)
        return std::string("The user name and password are too long to be sent.");
    return netapi::credentialsProblem(credentials.user, credentials.password.view());
}

}  // namespace accounts

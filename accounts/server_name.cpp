// Only the space character counts as blank, as in the runtime's trimming.
#include "accounts/server_name.h"

namespace accounts {

namespace {
constexpr const char* kPrefix = "\\\\";
}

std::string serverNameFor(const std::string& typed) {
    if (typed.find_first_not_of(' ') == std::string::npos) return {};
    if (typed.rfind(kPrefix, 0) == 0) return typed;
    return kPrefix + typed;
}

std::string computerOf(const std::string& serverName) {
    if (serverName.rfind(kPrefix, 0) == 0) return serverName.substr(2);
    return serverName;
}

}  // namespace accounts

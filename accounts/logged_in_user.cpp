// One 1024-character buffer serves both calls, cleared to spaces after each.
#include "accounts/logged_in_user.h"

#include <algorithm>

namespace accounts {

namespace {

// Builds a two-line text from the user's and the computer's name, each cut out of a shared buffer
// by takeName.
constexpr std::size_t kBufferLength = 1024;

// Refilling with spaces also removes the NUL; otherwise a second call that wrote nothing would
// yield the first name again.
std::string takeName(std::string& buffer) {
    const auto end = buffer.find('\0');
    std::string name = end == std::string::npos ? std::string() : buffer.substr(0, end);
    std::fill(buffer.begin(), buffer.end(), ' ');
    return name;
}

}  // namespace

std::string loggedInUserText(SystemNames& names) {
    std::string buffer(kBufferLength, ' ');
    names.userName(buffer);
    const std::string user = takeName(buffer);
    names.computerName(buffer);
    const std::string computer = takeName(buffer);
    return "Login User: " + user + "\r\nComputer Name: " + computer;
}

std::string computerNameOf(SystemNames& names) {
    std::string buffer(kBufferLength, ' ');
    names.computerName(buffer);
    return takeName(buffer);
}

}  // namespace accounts

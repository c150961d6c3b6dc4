// Credentials kept by computer name; a round's memory cleared at its start.
#include "accounts/window_logon.h"

#include <algorithm>

namespace accounts {

// The match is exact, so another spelling of the same computer finds nothing. The pointer leads
// into this object and must not be used after keep or forget.
const Credentials* WindowLogon::credentialsFor(const std::string& computer) const {
    return credentials_ && computer == computer_ ? &*credentials_ : nullptr;
}

void WindowLogon::keep(const std::string& computer, Credentials credentials) {
    computer_ = computer;
    credentials_ = std::move(credentials);
}

void WindowLogon::forget() {
    credentials_.reset();
    computer_.clear();
}

void WindowLogon::newRound() {
    declined_ = false;
    told_.clear();
    taken_ = 0;
}

void WindowLogon::tell(const std::string& problem) {
    if (std::find(told_.begin(), told_.end(), problem) == told_.end()) told_.push_back(problem);
}

std::vector<std::string> WindowLogon::takeProblems() {
    std::vector<std::string> untold(told_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                    told_.end());
    taken_ = told_.size();
    return untold;
}

}  // namespace accounts

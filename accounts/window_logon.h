// What one window keeps of its logons to named computers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "accounts/credentials.h"

namespace accounts {

// The credentials given in the window, for its later requests to the same computer: in memory
// only, and wiped when the computer changes or the window closes. And, for one round of
// requests (those that one action of the user starts, such as the two lookups of a click on Get
// from the name box), whether the user declined to log on and which problems were told, so
// that a round asks and tells each once.
class WindowLogon {
  public:
    // The credentials kept for this computer, if any.
    const Credentials* credentialsFor(const std::string& computer) const;
    void keep(const std::string& computer, Credentials credentials);
    // Wipes what was kept.
    void forget();

    void newRound();
    void decline() { declined_ = true; }
    bool declined() const { return declined_; }
    // True the first time the problem comes up in this round.
    bool firstTelling(const std::string& problem);

  private:
    std::string computer_;
    std::optional<Credentials> credentials_;
    bool declined_ = false;
    std::vector<std::string> told_;
};

}  // namespace accounts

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
// from the name box), whether the user declined to log on and the problems the requests met,
// so that a round asks once and the window tells each problem once, when the round is done.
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
    // Keeps the problem for the window to tell, unless this round met it already.
    void tell(const std::string& problem);
    // The problems kept and not yet taken, in the order met.
    std::vector<std::string> takeProblems();

  private:
    std::string computer_;
    std::optional<Credentials> credentials_;
    bool declined_ = false;
    std::vector<std::string> told_;
    std::size_t taken_ = 0;
};

}  // namespace accounts

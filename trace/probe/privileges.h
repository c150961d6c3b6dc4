// Giving up every privilege once the ICMP socket is open.
#pragma once

#include <string>

namespace probe {

// Clears all capability sets, returns a set-id identity to the real one and forbids
// gaining privileges again. On failure puts the reason into why.
bool dropPrivileges(std::string& why);

// The absolute path of the running helper, for advice that names it.
std::string helperPath();

}  // namespace probe

// The logged-in user box: the user's and the computer's names in one text.
#pragma once

#include <string>

#include "accounts/system_names.h"

namespace accounts {

// The text of the logged-in user box: "Login User: ", the user, CR LF, "Computer Name: ", the
// computer. A name is what its call left before the first NUL; a call that left none gave no name.
std::string loggedInUserText(SystemNames& names);

// This computer's name as that box shows it.
std::string computerNameOf(SystemNames& names);

inline constexpr const char* kLoggedInUserTitle = "Logged In User Information";

}  // namespace accounts

// The user list's enumeration loop: one account per call, announced and collected in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "accounts/user_enum.h"

namespace accounts {

struct UserListHooks {
    std::function<std::string(const char16_t*)> toText;  // a name pointer to text
    // Blocks until the user dismisses it; false when the user wants no more announcements.
    std::function<bool(const std::string&)> announce;
    // Lets pending window events run; false when the enumeration is to end now.
    std::function<bool()> yield;
};

// Rebuilds userNames as one empty element, then collects every normal account of the server
// typed (blank: this computer) into it, announcing each until the user wants no more; a failing
// call ends the loop with what was collected. The source waits with waiter and logs on with logon.
// Returns true.
bool collectUsers(std::vector<std::string>& userNames, const std::string& serverNameTyped,
                  UserEnumSource& source, core::FdWaiter& waiter, WindowLogon& logon,
                  const UserListHooks& hooks);

}  // namespace accounts

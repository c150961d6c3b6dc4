// The server name rule of the account tools: blank means this computer, else "\\" and the name.
#pragma once

#include <string>

namespace accounts {

// Empty when the typed name is empty after trimming spaces (this computer); otherwise the name
// as typed, untrimmed, with "\\" put in front unless it already starts with it.
std::string serverNameFor(const std::string& typed);

// The computer a server name names, without its leading "\\" (empty for this computer).
std::string computerOf(const std::string& serverName);

}  // namespace accounts

// The account validation: the lookup's two calls, first for the sizes, then for the domain.
#pragma once

#include <optional>
#include <string>

#include "accounts/account_lookup.h"

namespace accounts {

// True when the last lookup call made succeeded. domainName becomes the account's domain (empty
// when the first call decides); an empty systemName means this system.
bool validateAccount(AccountLookup& lookup, const std::string& accountName, std::string& domainName,
                     const std::string& systemName);

// Why an account name qualified with another computer's or a domain's name (the part before
// its backslash) was not found: the lookup asks this computer's name service, which knows its
// own accounts and those of a domain it has joined, and never that computer. Nothing for a
// name qualified with no name or with this computer's.
std::optional<std::string> unaskedComputerProblem(const std::string& accountName,
                                                  const std::string& computerName);

}  // namespace accounts

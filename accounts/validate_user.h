// The account validation: the lookup's two calls, first for the sizes, then for the domain.
#pragma once

#include <string>

#include "accounts/account_lookup.h"

namespace accounts {

// True when the last lookup call made succeeded. domainName becomes the account's domain (empty
// when the first call decides); an empty systemName means this system.
bool validateAccount(AccountLookup& lookup, const std::string& accountName, std::string& domainName,
                     const std::string& systemName);

}  // namespace accounts

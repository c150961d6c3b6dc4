// A first call with no buffers learns the sizes; the second fills buffers of those sizes.
#include "accounts/validate_user.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace accounts {

bool validateAccount(AccountLookup& lookup, const std::string& accountName, std::string& domainName,
                     const std::string& systemName) {
    domainName.clear();
    const std::optional<std::string> system =
        systemName.empty() ? std::nullopt : std::optional<std::string>(systemName);

    std::uint8_t scratch = 0;
    const AccountLookupResult sizes = lookup.lookupAccountName(
        system, accountName, std::span<std::uint8_t>(&scratch, 1), 0, std::string(), 0);
    // Success without any room given settles the answer, with domainName left empty. A failure
    // that reports no SID size leaves nothing to allocate, so no second call follows.
    if (sizes.found) return true;
    if (sizes.sidSize == 0) return false;

    std::vector<std::uint8_t> sid(sizes.sidSize);
    const AccountLookupResult result =
        lookup.lookupAccountName(system, accountName, sid, sizes.sidSize,
                                 std::string(sizes.domainSize, ' '), sizes.domainSize);
    domainName = result.domain;
    // The domain is only ever shortened: eight characters with a reported size of 7 lose the last
    // one, while a size of 0 or one past the end leaves the text whole.
    if (result.found && result.domainSize > 0 && result.domainSize < domainName.size())
        domainName.resize(result.domainSize);
    return result.found;
}

std::optional<std::string> unaskedComputerProblem(const std::string& accountName,
                                                  const std::string& computerName) {
    const auto slash = accountName.find('\\');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string computer = accountName.substr(0, slash);
    if (namesThisComputer(computer, computerName)) return std::nullopt;
    return "No account \"" + accountName +
           "\" is known here. Validate User looks names up in this computer's accounts and in "
           "those of a domain it has joined; it does not ask the computer \"" +
           computer + "\" itself.";
}

}  // namespace accounts

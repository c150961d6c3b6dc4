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

}  // namespace accounts

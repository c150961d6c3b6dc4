// SIDs, domains and the two-call size protocol of the account lookup.
#include "accounts/account_lookup.h"

#include <algorithm>

namespace accounts {

std::vector<std::uint8_t> unixSid(bool group, std::uint32_t id) {
    // Revision, sub-authority count, the 48-bit authority big-endian, then each 32-bit
    // sub-authority little-endian.
    std::vector<std::uint8_t> sid{1, 2, 0, 0, 0, 0, 0, 22};
    for (const std::uint32_t sub : {group ? 2u : 1u, id})
        for (int shift = 0; shift < 32; shift += 8)
            sid.push_back(static_cast<std::uint8_t>(sub >> shift));
    return sid;
}

std::string domainOf(const std::string& accountName, const std::string& computerName) {
    const auto slash = accountName.find('\\');
    return slash == std::string::npos ? computerName : accountName.substr(0, slash);
}

bool namesThisComputer(const std::string& qualifier, const std::string& computerName) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return !computerName.empty() && qualifier.size() == computerName.size() &&
           std::equal(qualifier.begin(), qualifier.end(), computerName.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

AccountLookupResult answerLookup(const std::vector<std::uint8_t>& foundSid,
                                 const std::string& foundDomain, std::span<std::uint8_t> sid,
                                 std::uint32_t sidSize, std::string domain,
                                 std::uint32_t domainSize) {
    AccountLookupResult result;
    const auto neededSid = static_cast<std::uint32_t>(foundSid.size());
    const auto neededDomain = static_cast<std::uint32_t>(foundDomain.size() + 1);
    // A size larger than the buffer really given would write past it.
    const bool sidFits = sidSize >= neededSid && sid.size() >= neededSid;
    const bool domainFits = domainSize >= neededDomain && domain.size() >= neededDomain;
    if (!sidFits || !domainFits) {
        result.sidSize = neededSid;
        result.domainSize = neededDomain;
        result.domain = std::move(domain);
        return result;
    }
    std::copy(foundSid.begin(), foundSid.end(), sid.begin());
    std::copy(foundDomain.begin(), foundDomain.end(), domain.begin());
    domain[foundDomain.size()] = '\0';
    result.found = true;
    result.sidSize = neededSid;
    result.domainSize = neededDomain - 1;
    result.domain = std::move(domain);
    return result;
}

}  // namespace accounts

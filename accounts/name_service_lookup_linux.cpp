// getpwnam and getgrnam behind the account lookup; the domain defaults to the host name.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "accounts/account_lookup.h"

namespace accounts {

namespace {

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

AccountLookupResult NameServiceLookup::lookupAccountName(
    const std::optional<std::string>& systemName, const std::string& accountName,
    std::span<std::uint8_t> sid, std::uint32_t sidSize, std::string domain,
    std::uint32_t domainSize) {
    AccountLookupResult notFound;
    notFound.domain = domain;
    // An embedded NUL would make the name service see a different, shorter name.
    if (systemName || accountName.find('\0') != std::string::npos) return notFound;
    std::vector<std::uint8_t> found;
    if (const passwd* user = ::getpwnam(accountName.c_str()))
        found = unixSid(false, user->pw_uid);
    else if (const group* g = ::getgrnam(accountName.c_str()))
        found = unixSid(true, g->gr_gid);
    else
        return notFound;
    return answerLookup(found, domainOf(accountName, hostName()), sid, sidSize, std::move(domain),
                        domainSize);
}

}  // namespace accounts

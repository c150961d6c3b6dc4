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

// The SID of a user, else of a group, of that name; empty when neither exists.
std::vector<std::uint8_t> sidOf(const std::string& name) {
    if (const passwd* user = ::getpwnam(name.c_str())) return unixSid(false, user->pw_uid);
    if (const group* g = ::getgrnam(name.c_str())) return unixSid(true, g->gr_gid);
    return {};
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
    const std::string computer = hostName();
    std::string foundDomain = domainOf(accountName, computer);
    std::vector<std::uint8_t> found = sidOf(accountName);
    // A name qualified with this computer's name, in any case, is this computer's own account,
    // as the security system takes it; a name service that knows the qualified name comes first.
    if (const auto slash = accountName.find('\\');
        found.empty() && slash != std::string::npos &&
        namesThisComputer(accountName.substr(0, slash), computer)) {
        found = sidOf(accountName.substr(slash + 1));
        foundDomain = computer;
    }
    if (found.empty()) return notFound;
    return answerLookup(found, foundDomain, sid, sidSize, std::move(domain), domainSize);
}

}  // namespace accounts

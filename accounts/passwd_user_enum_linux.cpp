// getpwent walked once per enumeration, at its first call.
#include <pwd.h>

#include <vector>

#include "accounts/user_enum.h"
#include "core/small_file.h"

namespace accounts {

namespace {

// setpwent rewinds the process-wide passwd cursor, so each walk begins at the first entry. Both
// ends of the range belong to it: with 1000 to 60000, uid 1000 is listed and uid 60001 is not.
std::vector<std::string> normalAccounts(const UidRange& range) {
    std::vector<std::string> names;
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        if (entry->pw_uid >= range.first && entry->pw_uid <= range.last)
            names.emplace_back(entry->pw_name);
    }
    ::endpwent();
    return names;
}

}  // namespace

PasswdUserEnum::PasswdUserEnum(std::string loginDefsPath)
    : loginDefsPath_(std::move(loginDefsPath)) {}

UserEnumBatch PasswdUserEnum::enumUsers(const std::string&, std::uint32_t resumeHandle,
                                        core::FdWaiter&, WindowLogon&) {
    // Handle 0 replaces the snapshot; a later handle is an index into it.
    if (resumeHandle == 0)
        snapshot_ = normalAccounts(uidRangeFrom(core::readSmallFile(loginDefsPath_)));
    return entryOf(snapshot_, resumeHandle, kNerrSuccess);
}

}  // namespace accounts

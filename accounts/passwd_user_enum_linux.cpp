// getpwent walked afresh for each call, so the position stays valid whoever else reads it.
#include <pwd.h>

#include <vector>

#include "accounts/user_enum.h"
#include "core/small_file.h"

namespace accounts {

namespace {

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
                                        core::FdWaiter&) {
    const std::vector<std::string> names =
        normalAccounts(uidRangeFrom(core::readSmallFile(loginDefsPath_)));
    UserEnumBatch batch;
    batch.resumeHandle = resumeHandle;
    if (resumeHandle >= names.size()) return batch;
    batch.entriesRead = 1;
    batch.firstName = utf16FromUtf8(names[resumeHandle]);
    batch.resumeHandle = resumeHandle + 1;
    batch.status = batch.resumeHandle < names.size() ? kErrorMoreData : kNerrSuccess;
    return batch;
}

}  // namespace accounts

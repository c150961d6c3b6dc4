// getpwent walked afresh for each call, so the position stays valid whoever else reads it.
#include <pwd.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "accounts/user_enum.h"

namespace accounts {

namespace {

// Only a regular file, and no more of it than any login.defs holds.
std::string readLoginDefs(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::ifstream in(path);
    std::string text;
    constexpr std::size_t kLimit = 64 * 1024;
    text.resize(kLimit);
    in.read(text.data(), static_cast<std::streamsize>(kLimit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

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
        normalAccounts(uidRangeFrom(readLoginDefs(loginDefsPath_)));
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

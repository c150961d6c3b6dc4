// The normal user accounts of a computer, handed out one per call with a resume handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/fd_waiter.h"

namespace accounts {

inline constexpr std::uint32_t kNerrSuccess = 0;      // the last batch
inline constexpr std::uint32_t kErrorMoreData = 234;  // more entries follow

// What one enumeration call yields.
struct UserEnumBatch {
    std::uint32_t status = kNerrSuccess;
    std::uint32_t entriesRead = 0;
    // The first entry's account name as UTF-16 code units; nothing stands for a null pointer.
    std::optional<std::u16string> firstName;
    std::uint32_t resumeHandle = 0;

    // The name as the service hands it over: a NUL-terminated UTF-16 text, or null.
    const char16_t* namePointer() const { return firstName ? firstName->c_str() : nullptr; }
};

class UserEnumSource {
  public:
    virtual ~UserEnumSource() = default;
    // The next batch of the server's normal accounts (empty server name: this computer),
    // from the position resumeHandle; 0 starts from the first account. A source that has to
    // wait for another computer waits with waiter.
    virtual UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                                    core::FdWaiter& waiter) = 0;
};

// The uids of normal accounts, from a login.defs text: UID_MIN..UID_MAX, 1000..60000 when unset.
struct UidRange {
    unsigned long first = 1000;
    unsigned long last = 60000;
};
UidRange uidRangeFrom(const std::string& loginDefs);

// This computer's name service (getpwent): the accounts whose uid lies in the login.defs range,
// one per call, the resume handle being the position of the next one.
class PasswdUserEnum final : public UserEnumSource {
  public:
    explicit PasswdUserEnum(std::string loginDefsPath = "/etc/login.defs");
    UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                            core::FdWaiter& waiter) override;

  private:
    std::string loginDefsPath_;
};

// UTF-16 code units of a UTF-8 text; a byte that is no part of a valid sequence becomes U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);

}  // namespace accounts

// The normal user accounts of a computer, handed out one per call with a resume handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fd_waiter.h"

namespace accounts {

class WindowLogon;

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
    // wait for another computer waits with waiter, and logs on to it with what the asking
    // window keeps in logon.
    virtual UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                                    core::FdWaiter& waiter, WindowLogon& logon) = 0;
};

// The uids of normal accounts, from a login.defs text: UID_MIN..UID_MAX, 1000..60000 when unset.
struct UidRange {
    unsigned long first = 1000;
    unsigned long last = 60000;
};
UidRange uidRangeFrom(const std::string& loginDefs);

// The entry at position of a list taken whole, with the status saying whether more follow and
// the resume handle of the next; past its end no entry and the list's final status. A final
// failure comes after the last entry, as the service reports one.
UserEnumBatch entryOf(const std::vector<std::string>& names, std::uint32_t position,
                      std::uint32_t finalStatus);

// This computer's name service (getpwent): the accounts whose uid lies in the login.defs range.
// The first call of an enumeration takes them all at once; the later ones hand them out one per
// call, so the list costs one walk, and accounts added or removed meanwhile move no other.
class PasswdUserEnum final : public UserEnumSource {
  public:
    explicit PasswdUserEnum(std::string loginDefsPath = "/etc/login.defs");
    UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                            core::FdWaiter& waiter, WindowLogon& logon) override;

  private:
    std::string loginDefsPath_;
    std::vector<std::string> snapshot_;
};

// UTF-16 code units of a UTF-8 text; a byte that is no part of a valid sequence becomes U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);

}  // namespace accounts

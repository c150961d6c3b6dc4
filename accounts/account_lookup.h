// Looking up an account name in the system's security accounts: its SID and its domain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace accounts {

// What one lookup call hands back.
struct AccountLookupResult {
    bool found = false;
    // Written by the service: on success the sizes used (the domain's without its NUL); on a
    // failure for buffers too small the sizes needed (the domain's with its NUL); else 0.
    std::uint32_t sidSize = 0;
    std::uint32_t domainSize = 0;
    std::string domain;  // the domain buffer as the call left it
};

class AccountLookup {
  public:
    virtual ~AccountLookup() = default;
    // Looks the account up on the system named (nothing: this system). sid is the SID buffer of
    // sidSize bytes; domain the domain buffer of domainSize characters (UTF-8 bytes here).
    virtual AccountLookupResult lookupAccountName(const std::optional<std::string>& systemName,
                                                  const std::string& accountName,
                                                  std::span<std::uint8_t> sid,
                                                  std::uint32_t sidSize, std::string domain,
                                                  std::uint32_t domainSize) = 0;
};

// The binary form of the SID of a Unix account (S-1-22-1-<uid>) or group (S-1-22-2-<gid>).
std::vector<std::uint8_t> unixSid(bool group, std::uint32_t id);

// The domain of an account name: the part before a backslash (as winbind and SSSD names
// have), else this computer's name.
std::string domainOf(const std::string& accountName, const std::string& computerName);

// Whether the part before an account name's backslash names this computer: its name in any
// case, as the security system takes it. An unknown computer name is none.
bool namesThisComputer(const std::string& qualifier, const std::string& computerName);

// Fills the caller's buffers with the SID and the domain found, keeping the service's size
// protocol: too small a buffer fails and reports the sizes needed.
AccountLookupResult answerLookup(const std::vector<std::uint8_t>& foundSid,
                                 const std::string& foundDomain, std::span<std::uint8_t> sid,
                                 std::uint32_t sidSize, std::string domain,
                                 std::uint32_t domainSize);

// This system's name service: getpwnam, then getgrnam. A named system is never found.
class NameServiceLookup final : public AccountLookup {
  public:
    AccountLookupResult lookupAccountName(const std::optional<std::string>& systemName,
                                          const std::string& accountName,
                                          std::span<std::uint8_t> sid, std::uint32_t sidSize,
                                          std::string domain, std::uint32_t domainSize) override;
};

}  // namespace accounts

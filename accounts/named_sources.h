// The account tools' sources for a named computer, through the helper; blank names stay local.
#pragma once

#include <vector>

#include "accounts/netapi_client.h"
#include "accounts/time_of_day.h"
#include "accounts/user_enum.h"

namespace accounts {

class NamedTimeOfDay final : public TimeOfDaySource {
  public:
    NamedTimeOfDay(TimeOfDaySource& local, NetapiClient& client) : local_(local), client_(client) {}
    std::optional<TimeOfDayInfo> remoteTimeOfDay(const std::string& serverName,
                                                 core::FdWaiter& waiter,
                                                 WindowLogon& logon) override;

  private:
    TimeOfDaySource& local_;
    NetapiClient& client_;
};

// One helper run at the start of each enumeration (resume handle 0); its accounts are then
// handed out one per call, in order, the resume handle being the position.
class NamedUserEnum final : public UserEnumSource {
  public:
    NamedUserEnum(UserEnumSource& local, NetapiClient& client) : local_(local), client_(client) {}
    UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                            core::FdWaiter& waiter, WindowLogon& logon) override;

  private:
    UserEnumSource& local_;
    NetapiClient& client_;
    std::vector<std::string> users_;
    std::uint32_t finalStatus_ = kNerrSuccess;
};

}  // namespace accounts

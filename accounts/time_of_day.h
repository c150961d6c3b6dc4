// The time-of-day record a computer's time service reports, and where it comes from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/fd_waiter.h"

namespace accounts {

class WindowLogon;

// The twelve fields of the service's record, in its order.
struct TimeOfDayInfo {
    std::uint32_t tod_elapsedt = 0;  // seconds since 1 January 1970
    std::uint32_t tod_msecs = 0;
    std::uint32_t tod_hours = 0;  // UTC
    std::uint32_t tod_mins = 0;
    std::uint32_t tod_secs = 0;
    std::uint32_t tod_hunds = 0;
    std::int32_t tod_timezone = 0;  // minutes west of UTC; negative east of Greenwich
    std::uint32_t tod_tinterval = 0;
    std::uint32_t tod_day = 0;
    std::uint32_t tod_month = 0;
    std::uint32_t tod_year = 0;
    std::uint32_t tod_weekday = 0;  // 0 = Sunday
    bool operator==(const TimeOfDayInfo&) const = default;
};

class TimeOfDaySource {
  public:
    virtual ~TimeOfDaySource() = default;
    // The record of the computer the server name names (empty: this computer), or nothing when
    // none could be had. A source that has to wait for another computer waits with waiter, and
    // logs on to it with what the asking window keeps in logon.
    virtual std::optional<TimeOfDayInfo> remoteTimeOfDay(const std::string& serverName,
                                                         core::FdWaiter& waiter,
                                                         WindowLogon& logon) = 0;
};

// This computer's clock: UTC fields, and the zone as minutes west of UTC right now.
class ClockTimeOfDay final : public TimeOfDaySource {
  public:
    std::optional<TimeOfDayInfo> remoteTimeOfDay(const std::string& serverName,
                                                 core::FdWaiter& waiter,
                                                 WindowLogon& logon) override;
};

}  // namespace accounts

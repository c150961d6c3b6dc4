// The system clock as a time-of-day record; the zone from localtime_r's offset at this moment.
#include <time.h>

#include "accounts/time_of_day.h"

namespace accounts {

// Fills the record from one CLOCK_REALTIME reading, so date, time and zone describe the same
// instant; only the millisecond counter comes from a second clock. The arguments are unused, and a
// failed reading or calendar conversion returns nothing.
std::optional<TimeOfDayInfo> ClockTimeOfDay::remoteTimeOfDay(const std::string&, core::FdWaiter&,
                                                             WindowLogon&) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
    tm utc{};
    tm local{};
    if (!::gmtime_r(&now.tv_sec, &utc) || !::localtime_r(&now.tv_sec, &local)) return std::nullopt;
    timespec ticks{};
    ::clock_gettime(CLOCK_MONOTONIC, &ticks);

    TimeOfDayInfo tod;
    tod.tod_elapsedt = static_cast<std::uint32_t>(now.tv_sec);
    // Setting the system time does not move this counter. The cast keeps the low 32 bits, so it
    // wraps after about 49.7 days.
    tod.tod_msecs = static_cast<std::uint32_t>(ticks.tv_sec * 1000 + ticks.tv_nsec / 1000000);
    tod.tod_hours = static_cast<std::uint32_t>(utc.tm_hour);
    tod.tod_mins = static_cast<std::uint32_t>(utc.tm_min);
    tod.tod_secs = static_cast<std::uint32_t>(utc.tm_sec);
    tod.tod_hunds = static_cast<std::uint32_t>(now.tv_nsec / 10000000);
    // Minutes, positive west of UTC: an offset of 7200 seconds east gives -120.
    tod.tod_timezone = static_cast<std::int32_t>(-local.tm_gmtoff / 60);
    tod.tod_day = static_cast<std::uint32_t>(utc.tm_mday);
    tod.tod_month = static_cast<std::uint32_t>(utc.tm_mon + 1);
    tod.tod_year = static_cast<std::uint32_t>(utc.tm_year + 1900);
    tod.tod_weekday = static_cast<std::uint32_t>(utc.tm_wday);
    return tod;
}

}  // namespace accounts

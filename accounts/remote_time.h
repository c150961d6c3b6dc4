// RemoteTime: a computer's date and time of day in that computer's own local time.
#pragma once

#include <optional>
#include <string>

#include "accounts/time_of_day.h"

namespace accounts {

// A calendar date with a time of day.
struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

// The date's midnight plus a signed number of seconds, which may cross into other days;
// nothing when the date is no calendar date or the result leaves the years 1 to 9999.
std::optional<DateTime> midnightPlus(int year, int month, int day, long long seconds);

}  // namespace accounts

namespace accounts::RemoteTime {

// The local date and time of the computer typed (blank: this computer), or nothing when its
// time service handed back no usable record. The source waits with waiter, and logs on with
// what the asking window keeps in logon.
std::optional<DateTime> GetRemoteTime(const std::string& computerName, TimeOfDaySource& source,
                                      core::FdWaiter& waiter, WindowLogon& logon);

}  // namespace accounts::RemoteTime

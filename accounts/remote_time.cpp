// The time part is hours plus (minutes - zone) plus seconds, added to the date's midnight.
#include "accounts/remote_time.h"

#include <chrono>

#include "accounts/server_name.h"

namespace accounts {

std::optional<DateTime> midnightPlus(int year, int month, int day, long long seconds) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month),
                              std::chrono::day(day)};
    // The plain ints are checked as well, because the chrono types store a month or day so
    // narrowly that a large value could turn into a valid one. ok() then refuses dates such as 30
    // February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || !date.ok())
        return std::nullopt;
    // Floor division keeps a negative time part in the previous day.
    const long long dayShift = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    // Stays within 0 to 86399: for -3600 seconds dayShift is -1, which leaves 82800, or 23:00 of
    // the day before.
    const long long inDay = seconds - dayShift * 86400;
    const long long serial = sys_days(date).time_since_epoch().count() + dayShift;
    constexpr sys_days first = std::chrono::year(1) / January / 1;
    constexpr sys_days last = std::chrono::year(9999) / December / 31;
    // Checked as a plain day count, before it becomes a date again, since the shift can step past
    // either end, as from 31 December 9999.
    if (serial < first.time_since_epoch().count() || serial > last.time_since_epoch().count())
        return std::nullopt;
    const year_month_day result{sys_days(days(serial))};
    return DateTime{static_cast<int>(result.year()),
                    static_cast<int>(static_cast<unsigned>(result.month())),
                    static_cast<int>(static_cast<unsigned>(result.day())),
                    static_cast<int>(inDay / 3600),
                    static_cast<int>(inDay / 60 % 60),
                    static_cast<int>(inDay % 60)};
}

}  // namespace accounts

namespace accounts::RemoteTime {

std::optional<DateTime> GetRemoteTime(const std::string& computerName, TimeOfDaySource& source,
                                      core::FdWaiter& waiter, WindowLogon& logon) {
    const std::optional<TimeOfDayInfo> tod =
        source.remoteTimeOfDay(serverNameFor(computerName), waiter, logon);
    if (!tod) return std::nullopt;
    // The fields come from another computer: no value of theirs may overflow the sums.
    if (tod->tod_year > 9999 || tod->tod_month > 12 || tod->tod_day > 31) return std::nullopt;
    // Subtracting the minutes west of UTC gives local time: 23:30 with zone -60 sums to 88200
    // seconds, which midnightPlus turns into 00:30 of the next day. The fields are widened before
    // multiplying so that 32 bits cannot wrap.
    const long long seconds = static_cast<long long>(tod->tod_hours) * 3600 +
                              (static_cast<long long>(tod->tod_mins) - tod->tod_timezone) * 60 +
                              static_cast<long long>(tod->tod_secs);
    return midnightPlus(static_cast<int>(tod->tod_year), static_cast<int>(tod->tod_month),
                        static_cast<int>(tod->tod_day), seconds);
}

}  // namespace accounts::RemoteTime

// The server name rule, the time arithmetic of RemoteTime and the general date format.
#include "accounts/remote_time.h"

#include <gtest/gtest.h>

#include "accounts/general_date.h"
#include "accounts/server_name.h"
#include "accounts/window_logon.h"
#include "core/poll_waiter.h"
#include "tests/support/scripted_time_of_day.h"

namespace {

using accounts::DateTime;

// Pins down three pure rules behind the remote time: how a typed computer name becomes a server
// name, how a time record becomes a local date and time, and how that is written out. The time
// tests put one record at a time into a scripted source, call GetRemoteTime and compare both the
// result and the server names the source was asked for. No real computer or system locale takes
// part, so the results are the same everywhere.
TEST(ServerNameRule, BlankIsThisComputerAndEveryOtherNameGetsTwoBackslashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"ws01", "\\\\ws01"},
        {"\\\\ws01", "\\\\ws01"},
        {" ws01", "\\\\ ws01"},  // not trimmed: the prefix goes before the space
        {"ws01 ", "\\\\ws01 "},
        {"\\ws01", "\\\\\\ws01"},  // a single backslash gets two more
        {"\t", "\\\\\t"},          // only spaces are blank
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(accounts::serverNameFor(typed), expected) << '"' << typed << '"';
    EXPECT_EQ(accounts::computerOf("\\\\ws01"), "ws01");
    EXPECT_EQ(accounts::computerOf(""), "");
}

// The casts let a case pass a negative number on purpose: year -1 becomes 4294967295 in the
// unsigned field.
accounts::TimeOfDayInfo record(int year, int month, int day, int hours, int mins, int secs,
                               int zone) {
    accounts::TimeOfDayInfo tod;
    tod.tod_year = static_cast<std::uint32_t>(year);
    tod.tod_month = static_cast<std::uint32_t>(month);
    tod.tod_day = static_cast<std::uint32_t>(day);
    tod.tod_hours = static_cast<std::uint32_t>(hours);
    tod.tod_mins = static_cast<std::uint32_t>(mins);
    tod.tod_secs = static_cast<std::uint32_t>(secs);
    tod.tod_timezone = zone;
    // These three are the same in every record and do not fit its date; no expected result depends
    // on them.
    tod.tod_hunds = 99;
    tod.tod_msecs = 123456;
    tod.tod_weekday = 6;
    return tod;
}

// The zone is in minutes and is subtracted: 03:10 less 300 minutes is 22:10 the day before, and
// 12:00 on 1 June less 3000 minutes, or 50 hours, is 10:00 on 30 May. A zone of -1 gets no special
// treatment and simply adds one minute.
TEST(GetRemoteTime, AppliesTheZoneAcrossMidnightMonthAndYearEnds) {
    struct Case {
        accounts::TimeOfDayInfo tod;
        DateTime expected;
    };
    const Case cases[] = {
        {record(2002, 3, 14, 3, 10, 0, 300), {2002, 3, 13, 22, 10, 0}},
        {record(2002, 12, 31, 23, 30, 0, -60), {2003, 1, 1, 0, 30, 0}},
        {record(2002, 3, 14, 3, 10, 0, -1), {2002, 3, 14, 3, 11, 0}},    // "undefined" zone
        {record(2004, 3, 1, 0, 15, 30, 30), {2004, 2, 29, 23, 45, 30}},  // leap year
        {record(2003, 1, 1, 1, 0, 0, 60), {2003, 1, 1, 0, 0, 0}},        // exactly midnight
        {record(2002, 6, 1, 12, 0, 0, 3000), {2002, 5, 30, 10, 0, 0}},   // two days west
    };
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    for (const Case& c : cases) {
        test::ScriptedTimeOfDay source;
        source.record = c.tod;
        EXPECT_EQ(accounts::RemoteTime::GetRemoteTime("  ", source, waiter, logon), c.expected)
            << c.tod.tod_year << "-" << c.tod.tod_month << "-" << c.tod.tod_day << " zone "
            << c.tod.tod_timezone;
        // Exactly one request, and the two spaces typed have become the empty name.
        EXPECT_EQ(source.serverNames, std::vector<std::string>{""});
    }
}

// A record can be invalid in itself or become so through its zone: 23:00 on the last day of 9999
// plus 120 minutes falls in the year 10000. INT32_MIN has no positive counterpart in 32 bits, so
// the subtraction needs a wider type; it adds some 4083 years to 9000.
TEST(GetRemoteTime, NoUsableRecordGivesNothing) {
    const std::optional<accounts::TimeOfDayInfo> records[] = {
        std::nullopt,
        record(2002, 0, 14, 3, 10, 0, 0),  // no month
        record(2002, 2, 30, 3, 10, 0, 0),  // no such day
        record(0, 1, 1, 0, 0, 0, 60),      // before the year 1
        record(9999, 12, 31, 23, 0, 0, -120),
        record(9000, 1, 1, 0, 0, 0, INT32_MIN),  // past the year 9999
        record(-1, 1, 1, 0, 0, 0, 0),            // a wild 32-bit year
    };
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    for (const auto& r : records) {
        test::ScriptedTimeOfDay source;
        source.record = r;
        EXPECT_EQ(accounts::RemoteTime::GetRemoteTime("ws01", source, waiter, logon), std::nullopt);
        // The source was still asked once, under the prefixed name, so the empty result comes from
        // the record and not from a skipped call.
        EXPECT_EQ(source.serverNames, std::vector<std::string>{"\\\\ws01"});
    }
}

TEST(GeneralDate, ShortDateAndLongTimeWithoutZoneAndMidnightAsTheDateAlone) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(accounts::generalDateText({2002, 3, 13, 22, 10, 0}, us), "3/13/02 10:10:00 PM");
    EXPECT_EQ(accounts::generalDateText({2002, 3, 13, 22, 10, 0}, de), "13.03.02 22:10:00");
    // At exactly midnight the time is dropped; one second later, in the next line, it is written
    // in full.
    EXPECT_EQ(accounts::generalDateText({2003, 1, 1, 0, 0, 0}, us), "1/1/03");
    EXPECT_EQ(accounts::generalDateText({2003, 1, 1, 0, 0, 1}, de), "01.01.03 00:00:01");
}

}  // namespace

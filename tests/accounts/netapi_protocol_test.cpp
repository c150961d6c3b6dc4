// The named-computer helper's protocol: its arguments and the time line.
#include "accounts/netapi/netapi_protocol.h"

#include <gtest/gtest.h>

namespace {

// Checks the text the helper and its client exchange by calling the parsing and writing functions
// directly, so no process or network is involved. Reply lines are mostly tested as round trips: a
// writer such as timeLine or absentLine makes the text, the parser reads it back, and the result
// must equal what went in. Malformed input is then given to the same parsers, which must report it
// as missing and not guess. The rule for telling a refused logon from other failures is a table of
// statuses and printed texts. The tests share no state and can run in any order.
TEST(NetapiArguments, TakeAnOperationAndAComputerThatIsNeverAnOption) {
    const auto time = netapi::parseArguments({"time", "ws01"});
    ASSERT_TRUE(time);
    EXPECT_EQ(time->operation, netapi::Operation::Time);
    EXPECT_EQ(time->computer, "ws01");
    const auto option = netapi::parseArguments({"users", "--help"});
    ASSERT_TRUE(option);
    EXPECT_EQ(option->computer, "--help");
    // In turn: nothing at all, no computer, an empty computer, an unknown operation, and one
    // argument too many.
    for (const std::vector<std::string_view>& wrong : {std::vector<std::string_view>{},
                                                       {"time"},
                                                       {"time", ""},
                                                       {"date", "ws01"},
                                                       {"time", "a", "b"}})
        EXPECT_FALSE(netapi::parseArguments(wrong));
}

TEST(NetapiTimeLine, CarriesEveryFieldAndASignedZone) {
    // No two of the twelve values are equal, so a writer and a reader that disagree on the order
    // of the fields cannot pass. The zone of -330 shows that a minus sign survives the trip.
    accounts::TimeOfDayInfo tod{1797916799, 7, 5, 19, 59, 3, -330, 10000, 22, 12, 2026, 2};
    const std::string line = netapi::timeLine(tod);
    EXPECT_EQ(netapi::parseTimeLine(line), tod);
    // Too few numbers, a last one that is no number, a minus sign on the eleventh, a wrong first
    // word, and a thirteenth number. Each must void the whole line, not yield a partly filled
    // time.
    for (const char* broken :
         {"time 1 2 3", "time 1 2 3 4 5 6 7 8 9 10 11 x", "time 1 2 3 4 5 6 7 8 9 10 -11 12",
          "times 1 2 3 4 5 6 7 8 9 10 11 12", "time 1 2 3 4 5 6 7 8 9 10 11 12 13"})
        EXPECT_EQ(netapi::parseTimeLine(broken), std::nullopt) << broken;
}

TEST(NetapiRefusal, IsOnlyAServerThatRefusedTheLogon) {
    // What the client library printed against each kind of peer, with the status it returned.
    const struct {
        std::uint32_t status;
        // For status 1003 this text decides, and its opening words are not enough: "session setup
        // failed" is a refusal with NT_STATUS_LOGON_FAILURE but not with
        // NT_STATUS_CONNECTION_RESET. Statuses 5, 86 and 1326 are refusals with no text, while
        // status 0 is none even beside a logon failure.
        const char* printed;
        bool refused;
    } cases[] = {
        {5, "", true},
        {86, "", true},
        {1326, "", true},
        {1003, "session setup failed: NT_STATUS_LOGON_FAILURE\n", true},
        {1003, "session setup failed: NT_STATUS_ACCESS_DENIED\n", true},
        {1003, "Anonymous login successful\ntree connect failed: NT_STATUS_ACCESS_DENIED\n", true},
        {1003, "protocol negotiation failed: NT_STATUS_INVALID_NETWORK_RESPONSE\n", false},
        {1003, "protocol negotiation failed: NT_STATUS_CONNECTION_RESET\n", false},
        {1003, "protocol negotiation failed: NT_STATUS_IO_TIMEOUT\n", false},
        {1003, "Connection to ws01 failed (Error NT_STATUS_CONNECTION_REFUSED)\n", false},
        {1003, "session setup failed: NT_STATUS_CONNECTION_RESET\n", false},
        {1003, "tree connect failed: NT_STATUS_BAD_NETWORK_NAME\n", false},
        {1003, "", false},
        {0, "session setup failed: NT_STATUS_LOGON_FAILURE\n", false},
        {53, "", false},
        {2221, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(netapi::isRefusal(c.status, c.printed), c.refused)
            << c.status << " " << c.printed;
}

TEST(NetapiCredentials, GoAsTwoLinesWithoutBreaksOrNuls) {
    EXPECT_EQ(netapi::credentialsProblem("jo", "secret word"), std::nullopt);
    // The last password is built with its length, 4 + 1 + 4 = 9, because a plain C string would
    // end at the NUL and hide the case.
    const struct {
        std::string user, password;
        const char* says;
    } refused[] = {
        {"jo", "pass\nword", "The password holds a line break"},
        {"jo", "pass\r", "The password holds a line break"},
        {"j\no", "x", "The user name holds a line break"},
        {"jo", std::string("pass\0word", 9), "The password holds a NUL character"},
    };
    for (const auto& c : refused) {
        const auto why = netapi::credentialsProblem(c.user, c.password);
        ASSERT_TRUE(why) << c.says;
        EXPECT_EQ(why->rfind(c.says, 0), 0u) << *why;
    }

    // Whatever follows the second line break is ignored.
    const auto lines = netapi::splitCredentialLines("jo\nsecret\nmore");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->user, "jo");
    EXPECT_EQ(lines->password, "secret");
    // Two bare line breaks are a complete answer with both values empty, which differs from an
    // answer that has not fully arrived.
    const auto empty = netapi::splitCredentialLines("\n\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->user, "");
    EXPECT_EQ(empty->password, "");
    // "jo\nsecret" is still partial: without its closing line break the password might go on.
    for (const char* partial : {"", "jo", "jo\nsecret"})
        EXPECT_EQ(netapi::splitCredentialLines(partial), std::nullopt) << partial;
}

TEST(NetapiReplyLines, ReadBackAsWritten) {
    using Kind = netapi::ReplyLine::Kind;
    // The name holds a backslash and a line break, which must not split the reply line or be
    // confused with an escape.
    const auto user = netapi::parseReplyLine(netapi::userLine("a\\b\n"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->kind, Kind::User);
    EXPECT_EQ(user->text, "a\\b\n");
    const accounts::TimeOfDayInfo tod{1, 2, 3, 4, 5, 6, -60, 8, 9, 10, 2026, 4};
    const auto time = netapi::parseReplyLine(netapi::timeLine(tod));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->kind, Kind::Time);
    EXPECT_EQ(time->time, tod);
    const struct {
        std::uint32_t status;
        bool refused;
        Kind kind;
    } statuses[] = {{0, false, Kind::End},
                    {1003, false, Kind::End},
                    {1003, true, Kind::Refused},
                    {5, true, Kind::Refused}};
    // Status 1003 is listed with both flags, so the flag and not the number chooses between End
    // and Refused. The number must come back in either case.
    for (const auto& c : statuses) {
        const auto said = netapi::parseReplyLine(netapi::statusLine(c.status, c.refused));
        ASSERT_TRUE(said) << c.status;
        EXPECT_EQ(said->kind, c.kind) << c.status;
        EXPECT_EQ(said->status, c.status);
    }
    for (const auto why : {netapi::Absence::UnknownName, netapi::Absence::NameUnanswered,
                           netapi::Absence::PortClosed, netapi::Absence::PortSilent}) {
        const auto absent = netapi::parseReplyLine(netapi::absentLine(why));
        ASSERT_TRUE(absent);
        EXPECT_EQ(absent->kind, Kind::Absent);
        EXPECT_EQ(absent->absence, why);
    }
    const auto error = netapi::parseReplyLine(netapi::errorLine("no smb.conf here"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::Error);
    EXPECT_EQ(error->text, "no smb.conf here");
}

TEST(NetapiReplyLines, WhatTheyCannotReadIsNoAnswer) {
    // The first word must match whole, an unknown escape spoils a user line, and absent needs a
    // reason the parser knows.
    for (const char* unknown : {"", "users anna", "user \\y41", "ready", "absent", "absent far"})
        EXPECT_EQ(netapi::parseReplyLine(unknown), std::nullopt) << unknown;
    // A known first word with an unreadable value still gives a reply of its kind, only with the
    // value unset. Callers therefore have to check the value as well as the reply.
    const auto unreadable = netapi::parseReplyLine("end zero");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->status, std::nullopt);
    const auto badTime = netapi::parseReplyLine("time 1 2 3");
    ASSERT_TRUE(badTime);
    EXPECT_EQ(badTime->time, std::nullopt);
}

}  // namespace

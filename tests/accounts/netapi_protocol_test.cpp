// The named-computer helper's protocol: its arguments and the time line.
#include "accounts/netapi/netapi_protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(NetapiArguments, TakeAnOperationAndAComputerThatIsNeverAnOption) {
    const auto time = netapi::parseArguments({"time", "ws01"});
    ASSERT_TRUE(time);
    EXPECT_EQ(time->operation, netapi::Operation::Time);
    EXPECT_EQ(time->computer, "ws01");
    const auto option = netapi::parseArguments({"users", "--help"});
    ASSERT_TRUE(option);
    EXPECT_EQ(option->computer, "--help");
    for (const std::vector<std::string_view>& wrong : {std::vector<std::string_view>{},
                                                       {"time"},
                                                       {"time", ""},
                                                       {"date", "ws01"},
                                                       {"time", "a", "b"}})
        EXPECT_FALSE(netapi::parseArguments(wrong));
}

TEST(NetapiTimeLine, CarriesEveryFieldAndASignedZone) {
    accounts::TimeOfDayInfo tod{1797916799, 7, 5, 19, 59, 3, -330, 10000, 22, 12, 2026, 2};
    const std::string line = netapi::timeLine(tod);
    EXPECT_EQ(netapi::parseTimeLine(line), tod);
    for (const char* broken :
         {"time 1 2 3", "time 1 2 3 4 5 6 7 8 9 10 11 x", "time 1 2 3 4 5 6 7 8 9 10 -11 12",
          "times 1 2 3 4 5 6 7 8 9 10 11 12", "time 1 2 3 4 5 6 7 8 9 10 11 12 13"})
        EXPECT_EQ(netapi::parseTimeLine(broken), std::nullopt) << broken;
}

TEST(NetapiRefusal, IsTheLogonAndConnectionFailures) {
    for (const std::uint32_t status : {5u, 86u, 1003u, 1326u})
        EXPECT_TRUE(netapi::isRefusal(status));
    for (const std::uint32_t status : {0u, 234u, 53u, 2221u})
        EXPECT_FALSE(netapi::isRefusal(status));
}

TEST(NetapiReplyLines, ReadBackAsWritten) {
    using Kind = netapi::ReplyLine::Kind;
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
        Kind kind;
    } statuses[] = {{0, Kind::End}, {234, Kind::End}, {1003, Kind::Refused}, {5, Kind::Refused}};
    for (const auto& c : statuses) {
        const auto said = netapi::parseReplyLine(netapi::statusLine(c.status));
        ASSERT_TRUE(said) << c.status;
        EXPECT_EQ(said->kind, c.kind) << c.status;
        EXPECT_EQ(said->status, c.status);
    }
    const auto absent = netapi::parseReplyLine(netapi::absentLine());
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->kind, Kind::Absent);
    const auto error = netapi::parseReplyLine(netapi::errorLine("no smb.conf here"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::Error);
    EXPECT_EQ(error->text, "no smb.conf here");
}

TEST(NetapiReplyLines, WhatTheyCannotReadIsNoAnswer) {
    for (const char* unknown : {"", "users anna", "user \\y41", "ready"})
        EXPECT_EQ(netapi::parseReplyLine(unknown), std::nullopt) << unknown;
    const auto unreadable = netapi::parseReplyLine("end zero");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->status, std::nullopt);
    const auto badTime = netapi::parseReplyLine("time 1 2 3");
    ASSERT_TRUE(badTime);
    EXPECT_EQ(badTime->time, std::nullopt);
}

}  // namespace

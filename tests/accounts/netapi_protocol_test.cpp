// The named-computer helper's protocol: its arguments, escaped names and the time line.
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

TEST(NetapiNames, SurviveEveryByteEscaped) {
    const std::string names[] = {"anna", "J\xc3\xb6rg", "a\\b", std::string("x\ny\rz\x7f\x01", 7),
                                 "\\x41"};
    for (const std::string& name : names) {
        const std::string escaped = netapi::escapeName(name);
        EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(netapi::unescapeName(escaped), name);
    }
    EXPECT_EQ(netapi::escapeName("a\\b\n"), "a\\x5Cb\\x0A");
    for (const char* broken : {"\\", "\\x4", "\\y41", "\\xZZ"})
        EXPECT_EQ(netapi::unescapeName(broken), std::nullopt) << broken;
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

}  // namespace

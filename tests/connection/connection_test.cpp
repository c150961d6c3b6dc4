// Connection: the summary's sentences for each pair of result and flag word, and the yes/no
// answers, each from a query of its own.
#include "connection/connection.h"

#include <gtest/gtest.h>

#include "tests/support/fake_connected_state.h"

namespace {

using connection::ConnectedState;
using connection::Connection;

// The tests hand Connection a prepared result and flag word through a fake source, then compare
// its summary and its yes/no answers with tables. The summary is compared character by character,
// so spacing counts: kConfigured ends in CR LF, and kLan has no ending because either a period or
// kProxy follows it.
constexpr const char* kConfigured = "You have a network connection configured.\r\n";
constexpr const char* kLan = "The local system connects to the Internet via a LAN";
constexpr const char* kProxy = ", and uses a proxy server. ";
constexpr const char* kModem = "The local system uses a modem to connect to the Internet. ";
constexpr const char* kOffline = "The connection is currently offline. ";
constexpr const char* kBusy = "The local system's modem is busy with a non-Internet connection. ";
constexpr const char* kRas = "Remote Access Services are installed on this system.";
constexpr const char* kUnread = "The network state could not be read just now.";

// Builds a new source and Connection for each call, so no case sees the state of another.
std::string describe(ConnectedState state) {
    test::FakeConnectedState source;
    source.answers = {state};
    return Connection(source).DescribeConnection();
}

TEST(DescribeConnection, SentencesInOrderWithTheirOwnSpacing) {
    struct Case {
        const char* what;
        ConnectedState state;
        std::string summary;
    };
    // Bits add up to the flag word: 0x46 is 0x40 configured, 0x04 proxy and 0x02 LAN. The
    // sentences keep a fixed order that isn't the order of the bits, with 0x40 first and 0x10
    // last. The proxy text is only a continuation of the LAN sentence, hence nothing for 0x04
    // alone. A state not read whole gives kUnread whether the result is 0 or 1.
    const Case cases[] = {
        {"result zero, whatever the flags", {0, 0x7f}, "Not connected to the internet now."},
        {"no known bit set", {1, 0x80}, ""},
        {"only configured", {1, 0x40}, kConfigured},
        {"configured, LAN and proxy", {1, 0x46}, std::string(kConfigured) + kLan + kProxy},
        {"LAN and modem, no space after the period", {1, 0x03}, std::string(kLan) + "." + kModem},
        {"proxy without LAN adds nothing", {1, 0x04}, ""},
        {"all seven bits",
         {1, 0x7f},
         std::string(kConfigured) + kLan + kProxy + kModem + kOffline + kBusy + kRas},
        {"any nonzero result counts", {-1, 0x20}, kOffline},
        // Not read whole: what was read may be short of the truth, which is not asserted.
        {"not read whole, no route read", {0, 0x40, false}, kUnread},
        {"not read whole, a route read", {1, 0x42, false}, kUnread},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.state), c.summary) << c.what;
}

TEST(ConnectionAnswers, BitTestsIgnoreTheResultAndOnlineIgnoresTheFlags) {
    struct Case {
        ConnectedState state;
        bool lan, modem, proxy, online, ras;
    };
    // 0x17 with result 0 answers yes to LAN, modem, proxy and RAS yet is not online. 0x68 is 0x40
    // + 0x20 + 0x08, bits that none of the four flag questions asks about.
    const Case cases[] = {
        {{0, 0x00}, false, false, false, false, false},
        {{0, 0x17}, true, true, true, false, true},
        {{1, 0x00}, false, false, false, true, false},
        {{1, 0x02}, true, false, false, true, false},
        {{1, 0x68}, false, false, false, true, false},
        {{1, 0x11}, false, true, false, true, true},
        // Not read whole: the flags and the result as far as they were read.
        {{0, 0x12, false}, true, false, false, false, true},
        {{1, 0x02, false}, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        // A new source per case starts the count at zero, which the check of five queries needs.
        test::FakeConnectedState source;
        source.answers = {c.state};
        Connection module(source);
        // The result goes in before std::hex, which would stay in force and print it in
        // hexadecimal as well.
        const auto what = ::testing::Message() << "result " << c.state.result << " flags 0x"
                                               << std::hex << c.state.flags;
        EXPECT_EQ(module.IsLanConnection(), c.lan) << what;
        EXPECT_EQ(module.IsModemConnection(), c.modem) << what;
        EXPECT_EQ(module.IsProxyConnection(), c.proxy) << what;
        EXPECT_EQ(module.IsOnline(), c.online) << what;
        EXPECT_EQ(module.IsRasInstalled(), c.ras) << what;
        // Five questions make five queries: no answer is kept from one call to the next.
        EXPECT_EQ(source.queries, 5) << what;
    }
}

}  // namespace

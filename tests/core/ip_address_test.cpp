// The address codec of both families: what reads as an address, and the one text each is shown as.
#include "core/ip_address.h"

#include <gtest/gtest.h>

#include "core/dotted_address.h"
#include "core/socket_address.h"

namespace {

// Checks the address codec from text to bytes and back, then the step to socket addresses and
// back. parseIpAddress decides what is an address, and ipText writes one fixed spelling however
// the address was typed. The later tests look at the stored family, bytes and scope, at the edges
// of the link-local ranges, and at zones, which a socket address carries as interface numbers.
TEST(IpAddress, WritesEachAddressInItsOneCanonicalForm) {
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"2001:DB8::1", "2001:db8::1"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},       // a single zero group stays
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // also as the only one
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // first of two equal runs
        {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},           // the longer run wins
        {"::", "::"},
        {"::1", "::1"},
        {"::1:2", "::1:2"},                      // no dotted tail
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},  // IPv4-mapped keeps it
        {"::FFFF:a00:1", "::ffff:10.0.0.1"},
        {"::1:ffff:a00:1", "::1:ffff:a00:1"},  // a group before ffff: not IPv4-mapped
        {"fe80::1%veth0", "fe80::1%veth0"},
        {"fe80::1%2", "fe80::1%2"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"ff02::1", "ff02::1"},
    };
    for (const auto& c : cases) {
        const auto address = core::parseIpAddress(c.written);
        // The address is dereferenced next, so a row that fails to parse must end the test here.
        ASSERT_TRUE(address) << c.written;
        EXPECT_EQ(core::ipText(*address), c.shown) << c.written;
    }
}

TEST(IpAddress, RefusesWhatIsNoAddress) {
    // Brackets are refused here although the host resolver accepts them around a literal:
    // stripping them is not the parser's work.
    for (const char* text :
         {"", "example.test", "1.2.3", "01.2.3.4", "[::1]", "::1 ", " ::1", "1::2::3", "12345::1",
          "fe80::1%", "fe80::1%a%b", "fe80::1%a b", "2001:db8::g", "1:2:3:4:5:6:7:8:9"}) {
        EXPECT_FALSE(core::parseIpAddress(text)) << text;
    }
    // The explicit length keeps the final NUL in the view. A plain C string would end before it
    // and read as a valid ::1.
    EXPECT_FALSE(core::parseIpAddress(std::string_view("::1\0", 4)));
    EXPECT_FALSE(core::parseIpAddress(std::string_view("fe80::1%e\0", 10)));
}

TEST(IpAddress, KeepsTheFamilyTheBytesAndTheZone) {
    const auto v4 = core::parseIpAddress("192.0.2.7").value();
    EXPECT_EQ(v4.family, core::IpFamily::V4);
    EXPECT_EQ(v4.v4Address(), core::parseDotted("192.0.2.7").value());
    EXPECT_EQ(v4, core::IpAddress::v4(v4.v4Address()));

    const auto v6 = core::parseIpAddress("fe80::a:b%eth0").value();
    EXPECT_EQ(v6.family, core::IpFamily::V6);
    // Bytes are in network order: the last group, b, is stored as 00 0b, so bytes[15] is 0x0b.
    EXPECT_EQ(v6.bytes[0], 0xfe);
    EXPECT_EQ(v6.bytes[15], 0x0b);
    EXPECT_EQ(v6.scope, "eth0");
    EXPECT_TRUE(core::isLinkLocalV6(v6));
    EXPECT_FALSE(core::isLinkLocalV6(core::parseIpAddress("2001:db8::1").value()));
    // IPv6 link-local is fe80::/10, fixed by the first ten bits, so febf is the last first group
    // inside it and fec0 the first beyond.
    EXPECT_FALSE(core::isLinkLocalV6(core::parseIpAddress("fec0::1").value()));
    EXPECT_TRUE(core::isLinkLocalV6(core::parseIpAddress("febf::1").value()));
    EXPECT_FALSE(core::isLinkLocalV6(v4));
    for (const char* text : {"169.254.0.0", "169.254.255.255"})
        EXPECT_TRUE(core::isLinkLocalV4(core::parseIpAddress(text).value())) << text;
    for (const char* text : {"169.253.255.255", "169.255.0.0", "10.169.254.1", "fe80::1"})
        EXPECT_FALSE(core::isLinkLocalV4(core::parseIpAddress(text).value())) << text;
}

TEST(SocketAddress, CarriesBothFamiliesAndTurnsZonesIntoInterfaces) {
    // The last two name the same interface, which relies on lo having index 1.
    for (const char* text : {"10.0.0.1", "2001:db8::35", "fe80::1%lo", "fe80::1%1"}) {
        const auto address = core::parseIpAddress(text).value();
        const auto socket = core::socketAddress(address, 53);
        ASSERT_TRUE(socket) << text;
        const auto back = core::ipAddressOf(socket->get(), socket->length);
        ASSERT_TRUE(back) << text;
        // A numbered zone comes back by its interface's name.
        EXPECT_EQ(core::ipText(*back), std::string(text) == "fe80::1%1" ? "fe80::1%lo" : text);
    }
    // Digits that are no number are a name, and no interface has it.
    for (const char* text : {"fe80::1%nosuch0", "fe80::1%1x"})
        EXPECT_FALSE(core::socketAddress(core::parseIpAddress(text).value())) << text;
    // The full storage size is passed below, so the refusal comes from the family and not from a
    // short length.
    sockaddr_storage unknown{};
    unknown.ss_family = AF_UNIX;
    EXPECT_FALSE(core::ipAddressOf(reinterpret_cast<sockaddr*>(&unknown), sizeof unknown));
}

}  // namespace

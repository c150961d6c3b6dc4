// Unit tests of the helper's packet code: checksums, the echo requests of both families and the
// UDP and TCP probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ip_address.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/transport_packet.h"

namespace probe {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are added as big-endian 16-bit words, carries beyond 16 bits are added back in at the
// low end, and the result is inverted. In the second case the words add up to 0x2ddf0, which folds
// to 0xddf2 and inverts to 0x220d. A lone last byte is the high half of its word, so 0x01 is
// summed as 0x0100.
TEST(InternetChecksum, FoldsCarriesAndPadsOddLengths) {
    struct Case {
        Bytes bytes;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {{}, 0xffff},
        {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x220d},  // RFC 1071's example
        {{0x01}, 0xfeff},
        {{0xff, 0xff, 0xff, 0xff}, 0x0000},
        {{0x12, 0x34, 0x56}, static_cast<std::uint16_t>(~(0x1234 + 0x5600))},
    };
    for (const auto& c : cases) EXPECT_EQ(internetChecksum(c.bytes), c.expected);
}

TEST(EchoRequest, CarriesIdentifierSequenceAndLetterA) {
    // Size 1 makes a packet of 9 bytes, which takes the checksum through its padding of odd
    // lengths.
    for (const std::size_t size : {0u, 1u, 32u, 65000u}) {
        const auto packet = buildEchoRequest(0xbeef, 0x0102, size);
        ASSERT_EQ(packet.size(), 8 + size);
        EXPECT_EQ(packet[0], kEchoRequest);
        EXPECT_EQ(packet[1], 0);
        EXPECT_EQ(Bytes(packet.begin() + 4, packet.begin() + 8), (Bytes{0xbe, 0xef, 0x01, 0x02}));
        EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
        // Bytes 2 and 3 are compared nowhere above; this is their check. A correct field brings
        // the sum to 0xffff, whose complement is 0.
        EXPECT_EQ(internetChecksum(packet), 0) << "size " << size;
    }
}

TEST(Echo6Request, CarriesIdentifierSequenceAndLetterAAndLeavesTheChecksumToTheKernel) {
    const auto packet = buildEcho6Request(0xbeef, 0x0102, 32);
    ASSERT_EQ(packet.size(), 40u);
    // Bytes 2 and 3 must stay 0: the ICMPv6 checksum also covers both addresses, and the builder
    // is given neither.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 8),
              (Bytes{kIcmp6EchoRequest, 0, 0, 0, 0xbe, 0xef, 0x01, 0x02}));
    EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
}

// The text must parse: kFlow4 and kFlow6 are built before main runs, where an exception from
// value() would end the program without a test result.
core::IpAddress ip(const char* text) { return core::parseIpAddress(text).value(); }

const Flow kFlow4{ip("10.0.0.1"), ip("10.0.2.2"), 40000, 33434};
const Flow kFlow6{ip("2001:db8:1::1"), ip("2001:db8:7::2"), 40000, 33434};

// The UDP header in front of payload, its checksum field 0 as the kernel sums it.
Bytes udpDatagram(const Flow& flow, const Bytes& payload) {
    // The cast keeps 16 bits, so the payload may hold at most 65527 bytes; with more, the length
    // would wrap and the copy below run past the end of the datagram.
    const auto length = static_cast<std::uint16_t>(8 + payload.size());
    Bytes datagram(length, 0);
    const std::uint16_t header[] = {flow.sourcePort, flow.destinationPort, length};
    for (std::size_t i = 0; i < 3; ++i) {
        datagram[2 * i] = std::uint8_t(header[i] >> 8);
        datagram[2 * i + 1] = std::uint8_t(header[i]);
    }
    std::copy(payload.begin(), payload.end(), datagram.begin() + 8);
    return datagram;
}

// In the IPv4 case the addresses, protocol 17 and length 40 add up to 0x163c, the UDP header adds
// 0x11f02 and the sixteen payload words of 0x6161 add 0x61610. The total 0x74b4e folds to 0x4b55,
// whose complement is 0xb4aa.
TEST(TransportChecksum, CoversThePseudoHeaderOfEitherFamily) {
    // Worked out apart from this code, for 32 bytes of "a" from port 40000 to 33434.
    EXPECT_EQ(transportChecksum(kFlow4.source, kFlow4.destination, kProtocolUdp,
                                udpDatagram(kFlow4, Bytes(32, 'a'))),
              0xb4aa);
    // Swapping the addresses sums the same; another address does not.
    const Bytes datagram = udpDatagram(kFlow6, Bytes(32, 'a'));
    const auto sum = transportChecksum(kFlow6.source, kFlow6.destination, kProtocolUdp, datagram);
    EXPECT_EQ(transportChecksum(kFlow6.destination, kFlow6.source, kProtocolUdp, datagram), sum);
    EXPECT_NE(transportChecksum(kFlow6.source, ip("2001:db8:7::3"), kProtocolUdp, datagram), sum);
    EXPECT_NE(transportChecksum(kFlow6.source, kFlow6.destination, kProtocolTcp, datagram), sum);
}

TEST(TcpSyn, IsASynWithPortsSequenceMssAndAValidChecksum) {
    for (const Flow& flow : {kFlow4, kFlow6}) {
        const Bytes syn = buildTcpSyn(flow, 0x89abcdef);
        ASSERT_EQ(syn.size(), 24u);
        // Byte 12, 0x60, gives the header length as 6 words of 4 bytes: 20 fixed bytes and the 4
        // of the MSS option. The window and checksum behind byte 13 are not compared here; the
        // last check covers the checksum.
        EXPECT_EQ(
            Bytes(syn.begin(), syn.begin() + 14),
            (Bytes{0x9c, 0x40, 0x82, 0x9a, 0x89, 0xab, 0xcd, 0xef, 0, 0, 0, 0, 0x60, kTcpSyn}));
        EXPECT_EQ(readBig16(syn, 18), 0) << "urgent pointer";
        EXPECT_EQ(syn[20], 2) << "MSS option";
        EXPECT_EQ(syn[21], 4);
        // Summed with its own checksum a segment gives 0.
        EXPECT_EQ(transportChecksum(flow.source, flow.destination, kProtocolTcp, syn), 0);
    }
}

}  // namespace
}  // namespace probe

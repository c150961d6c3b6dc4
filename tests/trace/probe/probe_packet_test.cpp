// Unit tests of the helper's packet code: checksum and the echo requests of both families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"

namespace probe {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
    for (const std::size_t size : {0u, 1u, 32u, 65000u}) {
        const auto packet = buildEchoRequest(0xbeef, 0x0102, size);
        ASSERT_EQ(packet.size(), 8 + size);
        EXPECT_EQ(packet[0], kEchoRequest);
        EXPECT_EQ(packet[1], 0);
        EXPECT_EQ(Bytes(packet.begin() + 4, packet.begin() + 8), (Bytes{0xbe, 0xef, 0x01, 0x02}));
        EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
        EXPECT_EQ(internetChecksum(packet), 0) << "size " << size;
    }
}

TEST(Echo6Request, CarriesIdentifierSequenceAndLetterAAndLeavesTheChecksumToTheKernel) {
    const auto packet = buildEcho6Request(0xbeef, 0x0102, 32);
    ASSERT_EQ(packet.size(), 40u);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 8),
              (Bytes{kIcmp6EchoRequest, 0, 0, 0, 0xbe, 0xef, 0x01, 0x02}));
    EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
}

}  // namespace
}  // namespace probe

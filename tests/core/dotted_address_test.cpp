// The dotted-address codec: network order both ways, and only four plain decimal parts accepted.
#include "core/dotted_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that parseDotted stores the four parts in network order, that dottedText turns them back
// into the same text, and that malformed text yields no address.
TEST(DottedAddress, RoundTripsInNetworkOrder) {
    const auto address = core::parseDotted("10.1.2.3");
    ASSERT_TRUE(address);
    // Looks at the bytes in memory and not at a number, so the check holds on any byte order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&*address);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
              (std::vector<int>{10, 1, 2, 3}));
    for (const char* text : {"0.0.0.0", "255.255.255.255", "10.0.4.2", "192.168.100.9"}) {
        EXPECT_EQ(core::dottedText(core::parseDotted(text).value()), text);
    }
}

TEST(DottedAddress, RefusesAnythingButFourPlainDecimalParts) {
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "1..3.4", "1.2.3.", ".1.2.3", "01.2.3.4",
                             "1.2.3.4 ", "256.1.1.1", "a.b.c.d", "1.2.3.-4", "0x1.2.3.4"}) {
        EXPECT_FALSE(core::parseDotted(text)) << text;
    }
}

}  // namespace

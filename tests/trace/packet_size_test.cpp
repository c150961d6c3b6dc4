// Packet-size text from Text3: what it shows afterwards and how many bytes a probe carries.
#include "trace/packet_size.h"

#include <gtest/gtest.h>

namespace {

TEST(PacketSize, Normalisation) {
    const struct {
        const char* typed;
        const char* shown;
        int size;
    } cases[] = {
        // not numeric
        {"abc", "32", 32},
        {"", "32", 32},
        {" ", "32", 32},
        {".", "32", 32},
        {"-", "32", 32},
        {"1e2", "32", 32},
        {"1,000", "32", 32},
        {"6 4", "32", 32},
        {"- 5", "32", 32},
        {"0x40", "32", 32},
        // below the range
        {"-5", "32", 32},
        {"-0", "32", 32},
        {"-64", "32", 32},
        {"10", "32", 32},
        {"31.99", "32", 32},
        // above the range
        {"500", "128", 128},
        {"128.01", "128", 128},
        {"128.5", "128", 128},
        {"99999999999999999999", "128", 128},
        // in range: kept as typed
        {"32", "32", 32},
        {"128", "128", 128},
        {"128.000", "128.000", 128},
        {"100.7", "100.7", 101},
        {" 64 ", " 64 ", 64},
        {"\t50", "\t50", 50},
        {"+40", "+40", 40},
        {"0064", "0064", 64},
        {"64.", "64.", 64},
        {"40.49", "40.49", 40},
        {"40.51", "40.51", 41},
        // exact halves go to the even neighbour
        {"32.5", "32.5", 32},
        {"33.5", "33.5", 34},
        {"34.50", "34.50", 34},
        {"34.5000001", "34.5000001", 35},
        {"127.5", "127.5", 128},
    };
    for (const auto& c : cases) {
        const trace::PacketSize p = trace::normalisePacketSize(c.typed);
        EXPECT_EQ(p.text, c.shown) << '"' << c.typed << '"';
        EXPECT_EQ(p.size, c.size) << '"' << c.typed << '"';
    }
}

}  // namespace

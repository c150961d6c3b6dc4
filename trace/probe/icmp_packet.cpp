// Building echo requests, on plain bytes.
#include "trace/probe/icmp_packet.h"

namespace probe {
namespace {

constexpr std::size_t kIcmpHeaderSize = 8;

}  // namespace

// No bounds check here: the caller makes sure that at + 1 is inside bytes.
std::uint16_t readBig16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes, std::uint32_t partial) {
    std::uint32_t sum = partial;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) sum += readBig16(bytes, i);
    // An odd last byte counts as the high half of a word padded with zero: 0x61 adds 0x6100.
    if (i < bytes.size()) sum += static_cast<std::uint32_t>(bytes[i]) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    // Over a message that already holds its right checksum this gives 0, which rawIpv4Message
    // tests for.
    return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::size_t dataSize) {
    // The fill covers the header too, so all eight of its bytes are overwritten below.
    std::vector<std::uint8_t> packet(kIcmpHeaderSize + dataSize, 'a');
    packet[0] = kEchoRequest;
    packet[1] = 0;
    // The field must be zero while the sum is taken, or the fill bytes would count.
    packet[2] = packet[3] = 0;
    // Big-endian, as carriesOurEcho reads them back at offsets 4 and 6.
    packet[4] = static_cast<std::uint8_t>(identifier >> 8);
    packet[5] = static_cast<std::uint8_t>(identifier);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    const std::uint16_t checksum = internetChecksum(packet);
    packet[2] = static_cast<std::uint8_t>(checksum >> 8);
    packet[3] = static_cast<std::uint8_t>(checksum);
    return packet;
}

}  // namespace probe

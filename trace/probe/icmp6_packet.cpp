// Building ICMPv6 echo requests, on plain bytes.
#include "trace/probe/icmp6_packet.h"

#include "trace/probe/icmp_packet.h"

namespace probe {

std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::size_t dataSize) {
    // The IPv4 request with the ICMPv6 type, and no checksum of ours.
    std::vector<std::uint8_t> packet = buildEchoRequest(identifier, sequence, dataSize);
    packet[0] = kIcmp6EchoRequest;
    packet[2] = packet[3] = 0;
    return packet;
}

}  // namespace probe

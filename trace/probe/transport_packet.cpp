// Building UDP and TCP probes, on plain bytes.
#include "trace/probe/transport_packet.h"

#include <algorithm>

#include "trace/probe/icmp_packet.h"

namespace probe {
namespace {

constexpr std::size_t kTcpSynSize = kTcpHeaderSize + 4;  // with its MSS option
constexpr std::uint16_t kTcpWindow = 64240;

std::size_t addressSize(const core::IpAddress& address) {
    return address.family == core::IpFamily::V6 ? 16 : 4;
}

// The sum of the pseudo-header's 16-bit words, not yet folded: both addresses, the protocol and
// the length. IPv6's puts the length in 32 bits and the protocol behind three zero bytes, which
// sums to the same.
std::uint32_t pseudoHeaderSum(const core::IpAddress& source, const core::IpAddress& destination,
                              std::uint8_t protocol, std::size_t length) {
    std::uint32_t sum = protocol + static_cast<std::uint32_t>(length >> 16) +
                        static_cast<std::uint32_t>(length & 0xffff);
    for (const auto* address : {&source, &destination}) {
        for (std::size_t i = 0; i < addressSize(*address); i += 2)
            sum += static_cast<std::uint32_t>(address->bytes[i] << 8 | address->bytes[i + 1]);
    }
    return sum;
}

void putBig16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void putBig32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    putBig16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    putBig16(bytes, at + 2, static_cast<std::uint16_t>(value));
}

}  // namespace

std::uint32_t readBig32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{readBig16(bytes, at)} << 16 | readBig16(bytes, at + 2);
}

std::uint16_t transportChecksum(const core::IpAddress& source, const core::IpAddress& destination,
                                std::uint8_t protocol, std::span<const std::uint8_t> segment) {
    return internetChecksum(segment,
                            pseudoHeaderSum(source, destination, protocol, segment.size()));
}

std::vector<std::uint8_t> buildUdpPayload(std::uint16_t identifier, std::size_t size) {
    std::vector<std::uint8_t> payload(std::max<std::size_t>(size, 2), 'a');
    putBig16(payload, 0, identifier);
    return payload;
}

std::vector<std::uint8_t> buildTcpSyn(const Flow& flow, std::uint32_t sequence) {
    std::vector<std::uint8_t> segment(kTcpSynSize, 0);
    putBig16(segment, 0, flow.sourcePort);
    putBig16(segment, 2, flow.destinationPort);
    putBig32(segment, 4, sequence);
    segment[12] = static_cast<std::uint8_t>(kTcpSynSize / 4 << 4);
    segment[13] = kTcpSyn;
    putBig16(segment, 14, kTcpWindow);
    // MSS: what an Ethernet link carries under the IP and TCP headers.
    const bool v6 = flow.destination.family == core::IpFamily::V6;
    segment[20] = 2;
    segment[21] = 4;
    putBig16(segment, 22, v6 ? 1440 : 1460);
    putBig16(segment, 16, transportChecksum(flow.source, flow.destination, kProtocolTcp, segment));
    return segment;
}

}  // namespace probe

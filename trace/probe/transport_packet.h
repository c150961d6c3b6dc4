// UDP datagrams and TCP SYNs of one probe, and the checksum over a pseudo-header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ip_address.h"

namespace probe {

inline constexpr std::uint8_t kProtocolTcp = 6;
inline constexpr std::uint8_t kProtocolUdp = 17;
inline constexpr std::size_t kUdpHeaderSize = 8;
inline constexpr std::size_t kTcpHeaderSize = 20;

// TCP flags, in the header's byte 13.
inline constexpr std::uint8_t kTcpSyn = 0x02;
inline constexpr std::uint8_t kTcpReset = 0x04;
inline constexpr std::uint8_t kTcpAck = 0x10;

// Where a probe goes and where it comes from: fixed for one trace, so that routers that spread
// flows over parallel links by these fields send every probe the same way.
struct Flow {
    core::IpAddress source;
    core::IpAddress destination;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
};

// The checksum of a UDP datagram or TCP segment of either family (RFC 768, 793, 8200), its own
// checksum field counted as it stands, ready to store big-endian.
std::uint16_t transportChecksum(const core::IpAddress& source, const core::IpAddress& destination,
                                std::uint8_t protocol, std::span<const std::uint8_t> segment);

// The data of a UDP probe: size bytes (at least 2), identifier big-endian and then "a".
std::vector<std::uint8_t> buildUdpPayload(std::uint16_t identifier, std::size_t size);

// A TCP SYN on flow with sequence number sequence, no data and one option (the MSS), checksum
// filled in.
std::vector<std::uint8_t> buildTcpSyn(const Flow& flow, std::uint32_t sequence);

// The 32-bit big-endian number at bytes[at].
std::uint32_t readBig32(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace probe

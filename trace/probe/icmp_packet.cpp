// Building echo requests and matching answers to the probe, on plain bytes.
#include "trace/probe/icmp_packet.h"

#include <cstring>

namespace probe {
namespace {

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kMinIpHeaderSize = 20;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::uint8_t kRedirect = 5;

// Addresses stay in network order, so they are copied, not decoded.
std::uint32_t readAddress(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t address;
    std::memcpy(&address, bytes.data() + at, sizeof address);
    return address;
}

// The ICMP message inside an IPv4 datagram, or an empty span when the header is not sound.
// The length comes from the header, since error messages may quote only a prefix.
std::span<const std::uint8_t> icmpPayload(std::span<const std::uint8_t> ip, bool wholeDatagram) {
    if (ip.size() < kMinIpHeaderSize || (ip[0] >> 4) != 4 || ip[9] != kProtocolIcmp) return {};
    const std::size_t headerSize = (ip[0] & 0x0f) * 4u;
    if (headerSize < kMinIpHeaderSize || headerSize > ip.size()) return {};
    std::size_t end = ip.size();
    if (wholeDatagram) {
        const std::size_t totalLength = readBig16(ip, 2);
        if (totalLength < headerSize || totalLength > ip.size()) return {};
        end = totalLength;
    }
    return ip.subspan(headerSize, end - headerSize);
}

bool isOurRequest(std::span<const std::uint8_t> icmp, const ProbeKey& key) {
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == kEchoRequest &&
           readBig16(icmp, 4) == key.identifier && readBig16(icmp, 6) == key.sequence;
}

bool isOurReply(std::span<const std::uint8_t> icmp, std::uint32_t from, const ProbeKey& key) {
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == kEchoReply &&
           readBig16(icmp, 4) == key.identifier && readBig16(icmp, 6) == key.sequence &&
           from == key.destination;
}

}  // namespace

std::uint16_t readBig16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) sum += readBig16(bytes, i);
    if (i < bytes.size()) sum += static_cast<std::uint32_t>(bytes[i]) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::size_t dataSize) {
    std::vector<std::uint8_t> packet(kIcmpHeaderSize + dataSize, 'a');
    packet[0] = kEchoRequest;
    packet[1] = 0;
    packet[2] = packet[3] = 0;
    packet[4] = static_cast<std::uint8_t>(identifier >> 8);
    packet[5] = static_cast<std::uint8_t>(identifier);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    const std::uint16_t checksum = internetChecksum(packet);
    packet[2] = static_cast<std::uint8_t>(checksum >> 8);
    packet[3] = static_cast<std::uint8_t>(checksum);
    return packet;
}

std::optional<Answer> matchRawPacket(std::span<const std::uint8_t> datagram, const ProbeKey& key) {
    const auto icmp = icmpPayload(datagram, true);
    // A raw socket sees packets before the kernel's own checksum test.
    if (icmp.size() < kIcmpHeaderSize || internetChecksum(icmp) != 0) return std::nullopt;
    const std::uint32_t from = readAddress(datagram, 12);
    const std::uint8_t type = icmp[0];
    const std::uint8_t code = icmp[1];
    if (type == kEchoReply) {
        if (!isOurReply(icmp, from, key)) return std::nullopt;
        return Answer{from, type, code};
    }
    if (type != kTimeExceeded && type != kDestinationUnreachable) return std::nullopt;
    // The error quotes our IP header and at least the first 8 bytes of our request.
    const auto quotedIp = icmp.subspan(kIcmpHeaderSize);
    const auto quotedIcmp = icmpPayload(quotedIp, false);
    if (quotedIcmp.empty() || readAddress(quotedIp, 16) != key.destination ||
        !isOurRequest(quotedIcmp, key)) {
        return std::nullopt;
    }
    return Answer{from, type, code};
}

std::optional<Answer> matchPingReply(std::span<const std::uint8_t> icmp, std::uint32_t from,
                                     const ProbeKey& key) {
    if (!isOurReply(icmp, from, key)) return std::nullopt;
    return Answer{from, icmp[0], icmp[1]};
}

std::optional<Answer> matchPingError(std::span<const std::uint8_t> quoted,
                                     std::uint32_t originalDestination, std::uint32_t offender,
                                     std::uint8_t type, std::uint8_t code, const ProbeKey& key) {
    // A redirect only advises a better route; the request itself went on.
    if (type == kRedirect || originalDestination != key.destination || !isOurRequest(quoted, key)) {
        return std::nullopt;
    }
    return Answer{offender, type, code};
}

}  // namespace probe

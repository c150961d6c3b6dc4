// Building ICMPv6 echo requests and matching answers to the probe, on plain bytes.
#include "trace/probe/icmp6_packet.h"

#include <algorithm>

#include "trace/probe/icmp_packet.h"

namespace probe {
namespace {

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kIp6HeaderSize = 40;
constexpr std::size_t kFragmentHeaderSize = 8;
constexpr std::uint8_t kNextHeaderIcmp6 = 58;
constexpr std::uint8_t kNextHeaderFragment = 44;
// RFC 4443: types 0 to 127 are errors, the rest informational.
constexpr std::uint8_t kFirstInformational = 128;

bool isOurRequest(std::span<const std::uint8_t> icmp, const Probe6Key& key) {
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == kIcmp6EchoRequest &&
           readBig16(icmp, 4) == key.identifier && readBig16(icmp, 6) == key.sequence;
}

bool isOurReply(std::span<const std::uint8_t> icmp, const Ip6Bytes& from, const Probe6Key& key) {
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == kIcmp6EchoReply &&
           readBig16(icmp, 4) == key.identifier && readBig16(icmp, 6) == key.sequence &&
           from == key.destination;
}

// Whether the IPv6 packet an error quotes is key's request. We send no extension headers of
// our own; only a request too large for the link comes in fragments, and the first of them
// carries the ICMPv6 header behind its fragment header.
bool quotesOurRequest(std::span<const std::uint8_t> ip, const Probe6Key& key) {
    if (ip.size() < kIp6HeaderSize || (ip[0] >> 4) != 6 ||
        !std::equal(key.destination.begin(), key.destination.end(), ip.begin() + 24)) {
        return false;
    }
    std::uint8_t next = ip[6];
    std::size_t at = kIp6HeaderSize;
    if (next == kNextHeaderFragment) {
        if (ip.size() < at + kFragmentHeaderSize || (readBig16(ip, at + 2) >> 3) != 0) return false;
        next = ip[at];
        at += kFragmentHeaderSize;
    }
    return next == kNextHeaderIcmp6 && isOurRequest(ip.subspan(at), key);
}

}  // namespace

std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::size_t dataSize) {
    // The IPv4 request with the ICMPv6 type, and no checksum of ours.
    std::vector<std::uint8_t> packet = buildEchoRequest(identifier, sequence, dataSize);
    packet[0] = kIcmp6EchoRequest;
    packet[2] = packet[3] = 0;
    return packet;
}

std::optional<Answer6> matchRaw6Packet(std::span<const std::uint8_t> icmp, const Ip6Bytes& from,
                                       const Probe6Key& key) {
    if (icmp.size() < kIcmpHeaderSize) return std::nullopt;
    const Answer6 answer{icmp[0], icmp[1]};
    if (answer.type == kIcmp6EchoReply) {
        if (!isOurReply(icmp, from, key)) return std::nullopt;
        return answer;
    }
    // An error quotes as much of our packet as fits, behind 4 bytes of its own.
    if (answer.type >= kFirstInformational || !quotesOurRequest(icmp.subspan(kIcmpHeaderSize), key))
        return std::nullopt;
    return answer;
}

std::optional<Answer6> matchPing6Reply(std::span<const std::uint8_t> icmp, const Ip6Bytes& from,
                                       const Probe6Key& key) {
    if (!isOurReply(icmp, from, key)) return std::nullopt;
    return Answer6{icmp[0], icmp[1]};
}

std::optional<Answer6> matchPing6Error(std::span<const std::uint8_t> quoted,
                                       const Ip6Bytes& originalDestination, std::uint8_t type,
                                       std::uint8_t code, const Probe6Key& key) {
    if (type >= kFirstInformational || originalDestination != key.destination ||
        !isOurRequest(quoted, key)) {
        return std::nullopt;
    }
    return Answer6{type, code};
}

}  // namespace probe

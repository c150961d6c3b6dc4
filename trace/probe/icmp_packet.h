// ICMP echo packets of one probe: building the request and telling whether an answer is ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace probe {

inline constexpr std::uint8_t kEchoReply = 0;
inline constexpr std::uint8_t kDestinationUnreachable = 3;
inline constexpr std::uint8_t kEchoRequest = 8;
inline constexpr std::uint8_t kTimeExceeded = 11;

// What identifies one probe on the wire. Identifier and sequence are host order, the
// destination is network order (as it sits in an IP header).
struct ProbeKey {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    std::uint32_t destination = 0;
};

// An answer to a probe: who sent it (network order) and its ICMP type and code.
struct Answer {
    std::uint32_t from = 0;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// The 16-bit big-endian number at bytes[at], bytes[at + 1].
std::uint16_t readBig16(std::span<const std::uint8_t> bytes, std::size_t at);

// The Internet checksum (RFC 1071) of bytes, ready to store big-endian.
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes);

// An ICMP echo request with dataSize bytes of "a" and a valid checksum.
std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::size_t dataSize);

// A datagram from a raw ICMP socket (IP header first). Returns the answer when it is the
// echo reply to key or an ICMP error that quotes key's request; nothing for anything else.
std::optional<Answer> matchRawPacket(std::span<const std::uint8_t> datagram, const ProbeKey& key);

// A datagram from a ping socket (ICMP header first, the kernel has checked it) sent by from.
std::optional<Answer> matchPingReply(std::span<const std::uint8_t> icmp, std::uint32_t from,
                                     const ProbeKey& key);

// An ICMP error from a ping socket's error queue: quoted is the original ICMP message as the
// kernel hands it back, originalDestination where it was sent, offender the node that answered.
std::optional<Answer> matchPingError(std::span<const std::uint8_t> quoted,
                                     std::uint32_t originalDestination, std::uint32_t offender,
                                     std::uint8_t type, std::uint8_t code, const ProbeKey& key);

}  // namespace probe

// ICMPv6 echo packets of one probe: building the request and telling whether an answer is ours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace probe {

inline constexpr std::uint8_t kIcmp6DestinationUnreachable = 1;
inline constexpr std::uint8_t kIcmp6PacketTooBig = 2;
inline constexpr std::uint8_t kIcmp6TimeExceeded = 3;
inline constexpr std::uint8_t kIcmp6ParameterProblem = 4;
inline constexpr std::uint8_t kIcmp6EchoRequest = 128;
inline constexpr std::uint8_t kIcmp6EchoReply = 129;

using Ip6Bytes = std::array<std::uint8_t, 16>;

// What identifies one IPv6 probe on the wire. Identifier and sequence are host order.
struct Probe6Key {
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    Ip6Bytes destination{};
};

// The ICMPv6 type and code of an answer to a probe; who sent it the socket tells.
struct Answer6 {
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    friend bool operator==(const Answer6&, const Answer6&) = default;
};

// An ICMPv6 echo request with dataSize bytes of "a". Its checksum stays 0: over IPv6 it covers
// the source address, so the kernel fills it in on every socket kind.
std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::size_t dataSize);

// An ICMPv6 message from a raw socket (the kernel strips the IPv6 header and has checked the
// checksum) sent by from. Returns the answer when it is the echo reply to key or an ICMPv6
// error that quotes key's request; nothing for anything else.
std::optional<Answer6> matchRaw6Packet(std::span<const std::uint8_t> icmp, const Ip6Bytes& from,
                                       const Probe6Key& key);

// A datagram from an ICMPv6 ping socket (the kernel has matched the identifier) sent by from.
std::optional<Answer6> matchPing6Reply(std::span<const std::uint8_t> icmp, const Ip6Bytes& from,
                                       const Probe6Key& key);

// An ICMPv6 error from a ping socket's error queue: quoted is the original ICMPv6 message as the
// kernel hands it back, originalDestination where it was sent.
std::optional<Answer6> matchPing6Error(std::span<const std::uint8_t> quoted,
                                       const Ip6Bytes& originalDestination, std::uint8_t type,
                                       std::uint8_t code, const Probe6Key& key);

}  // namespace probe

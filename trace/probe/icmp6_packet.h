// ICMPv6 echo requests of one probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace probe {

inline constexpr std::uint8_t kIcmp6DestinationUnreachable = 1;
inline constexpr std::uint8_t kIcmp6PortUnreachable = 4;  // its code
inline constexpr std::uint8_t kIcmp6PacketTooBig = 2;
inline constexpr std::uint8_t kIcmp6TimeExceeded = 3;
inline constexpr std::uint8_t kIcmp6ParameterProblem = 4;
inline constexpr std::uint8_t kIcmp6EchoRequest = 128;
inline constexpr std::uint8_t kIcmp6EchoReply = 129;

// An ICMPv6 echo request with dataSize bytes of "a". Its checksum stays 0: over IPv6 it covers
// the source address, so the kernel fills it in on every socket kind.
std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::size_t dataSize);

}  // namespace probe

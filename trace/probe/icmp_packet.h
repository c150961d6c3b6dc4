// ICMP echo requests of one probe, and the byte helpers that reading answers shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace probe {

inline constexpr std::uint8_t kEchoReply = 0;
inline constexpr std::uint8_t kDestinationUnreachable = 3;
inline constexpr std::uint8_t kPortUnreachable = 3;      // its code
inline constexpr std::uint8_t kFragmentationNeeded = 4;  // its code, with DF set (RFC 1191)
inline constexpr std::uint8_t kEchoRequest = 8;
inline constexpr std::uint8_t kTimeExceeded = 11;
inline constexpr std::uint8_t kParameterProblem = 12;

// The 16-bit big-endian number at bytes[at], bytes[at + 1].
std::uint16_t readBig16(std::span<const std::uint8_t> bytes, std::size_t at);

// The Internet checksum (RFC 1071) of bytes, ready to store big-endian; partial is the sum of
// what comes in front of them (a pseudo-header's 16-bit words), if anything.
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes, std::uint32_t partial = 0);

// An ICMP echo request with dataSize bytes of "a" and a valid checksum.
std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::size_t dataSize);

}  // namespace probe

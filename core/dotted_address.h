// IPv4 addresses as dotted-decimal text, both ways, with no system call: the probe helper links it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// What a text that is no dotted address reads as; also the address 255.255.255.255.
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// Dotted-decimal text of an address in network byte order.
std::string dottedText(std::uint32_t networkOrder);

// The address (network byte order) of a text of four decimal parts 0..255 without leading
// zeros, or nothing for any other text.
std::optional<std::uint32_t> parseDotted(std::string_view text);

}  // namespace core

// IP addresses of either family as text, both ways, with no system call: the probe helper links it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

enum class IpFamily { V4, V6 };

struct IpAddress {
    IpFamily family = IpFamily::V4;
    // Network order; an IPv4 address fills the first four bytes.
    std::array<unsigned char, 16> bytes{};
    // An IPv6 zone as written after '%' (an interface name or number), empty when none.
    std::string scope;

    static IpAddress v4(std::uint32_t networkOrder);
    // The IPv4 address in network order; only meaningful for IpFamily::V4.
    std::uint32_t v4Address() const;
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// A dotted IPv4 address (four plain decimal parts), or an IPv6 address in any of its text
// forms with an optional "%zone"; nothing for any other text. No brackets, no blanks.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// Dotted text for IPv4; RFC 5952 text for IPv6 (lower case, the longest run of two or more
// zero groups compressed, IPv4-mapped addresses with a dotted tail), then "%zone" when scoped.
std::string ipText(const IpAddress& address);

// fe80::/10, where an address means something only together with its interface.
bool isLinkLocalV6(const IpAddress& address);
// 169.254.0.0/16, the addresses a host gives itself when nothing configures it.
bool isLinkLocalV4(const IpAddress& address);

}  // namespace core

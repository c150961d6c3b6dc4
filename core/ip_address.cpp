// The address codec: dotted IPv4 by our own strict reader, IPv6 read by the C library's and
// written by our own, since inet_ntop writes some addresses in a dotted form RFC 5952 keeps for
// IPv4-mapped ones only.
#include "core/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dotted_address.h"

namespace core {

namespace {

constexpr std::string_view kNotInScope{"% \t\r\n[]\0", 8};

// The eight 16-bit groups of an IPv6 address.
std::array<unsigned, 8> groupsOf(const IpAddress& address) {
    std::array<unsigned, 8> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = (address.bytes[2 * i] << 8) | address.bytes[2 * i + 1];
    return groups;
}

std::string rfc5952Text(const IpAddress& address) {
    const auto groups = groupsOf(address);
    const bool mapped =
        std::all_of(groups.begin(), groups.begin() + 5, [](unsigned g) { return g == 0; }) &&
        groups[5] == 0xffff;
    if (mapped) {
        std::uint32_t tail = 0;
        std::memcpy(&tail, address.bytes.data() + 12, sizeof tail);
        return "::ffff:" + dottedText(tail);
    }
    // The longest run of two or more zero groups, the first of equal ones, becomes "::".
    std::size_t bestStart = groups.size(), bestLength = 1;
    for (std::size_t i = 0; i < groups.size();) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < groups.size() && groups[end] == 0) ++end;
        if (end - i > bestLength) bestStart = i, bestLength = end - i;
        i = end;
    }
    std::string text;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == bestStart) {
            text += "::";
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        char group[5];
        std::snprintf(group, sizeof group, "%x", groups[i]);
        text += group;
    }
    return text;
}

}  // namespace

IpAddress IpAddress::v4(std::uint32_t networkOrder) {
    IpAddress address;
    std::memcpy(address.bytes.data(), &networkOrder, sizeof networkOrder);
    return address;
}

std::uint32_t IpAddress::v4Address() const {
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes.data(), sizeof networkOrder);
    return networkOrder;
}

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    if (const auto dotted = parseDotted(text)) return IpAddress::v4(*dotted);
    const auto percent = text.find('%');
    const std::string_view scope =
        percent == std::string_view::npos ? std::string_view{} : text.substr(percent + 1);
    if (percent != std::string_view::npos &&
        (scope.empty() || scope.find_first_of(kNotInScope) != std::string_view::npos))
        return std::nullopt;
    // inet_pton wants a NUL-terminated text, and an embedded NUL must not cut it short.
    const std::string host(text.substr(0, percent));
    if (host.find('\0') != std::string::npos) return std::nullopt;
    IpAddress address;
    address.family = IpFamily::V6;
    if (::inet_pton(AF_INET6, host.c_str(), address.bytes.data()) != 1) return std::nullopt;
    address.scope = scope;
    return address;
}

std::string ipText(const IpAddress& address) {
    if (address.family == IpFamily::V4) return dottedText(address.v4Address());
    std::string result = rfc5952Text(address);
    if (!address.scope.empty()) result += '%' + address.scope;
    return result;
}

bool isLinkLocalV6(const IpAddress& address) {
    return address.family == IpFamily::V6 && address.bytes[0] == 0xfe &&
           (address.bytes[1] & 0xc0) == 0x80;
}

bool isLinkLocalV4(const IpAddress& address) {
    return address.family == IpFamily::V4 && address.bytes[0] == 169 && address.bytes[1] == 254;
}

}  // namespace core

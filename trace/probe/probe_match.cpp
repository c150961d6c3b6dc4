// Matching answers to the probe on plain bytes, for both families and both socket kinds.
#include "trace/probe/probe_match.h"

#include <algorithm>

#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"

namespace probe {
namespace {

constexpr std::size_t kIcmpHeaderSize = 8;
constexpr std::size_t kMinIpHeaderSize = 20;
constexpr std::size_t kIp6HeaderSize = 40;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::uint8_t kNextHeaderIcmp6 = 58;

bool isV6(const ProbeKey& key) { return key.destination.family == core::IpFamily::V6; }

// Addresses are compared without their zones: a reply's zone is the interface's number or name
// as the kernel gives it, the destination's as it was typed.
bool sameAddress(const core::IpAddress& a, const core::IpAddress& b) {
    return a.family == b.family && a.bytes == b.bytes;
}

bool carriesOurEcho(std::span<const std::uint8_t> icmp, std::uint8_t type, const ProbeKey& key) {
    return icmp.size() >= kIcmpHeaderSize && icmp[0] == type &&
           readBig16(icmp, 4) == key.identifier && readBig16(icmp, 6) == key.sequence;
}

std::optional<Quote> quoteOfIpv4(std::span<const std::uint8_t> ip) {
    if (ip.size() < kMinIpHeaderSize || (ip[0] >> 4) != 4) return std::nullopt;
    const std::size_t headerSize = (ip[0] & 0x0f) * 4u;
    if (headerSize < kMinIpHeaderSize || headerSize > ip.size()) return std::nullopt;
    Quote quote{core::IpFamily::V4, {}, ip[9], ip.subspan(headerSize)};
    std::copy_n(ip.begin() + 16, 4, quote.destination.begin());
    return quote;
}

std::optional<Quote> quoteOfIpv6(std::span<const std::uint8_t> ip) {
    if (ip.size() < kIp6HeaderSize || (ip[0] >> 4) != 6) return std::nullopt;
    Quote quote{core::IpFamily::V6, {}, ip[6], {}};
    std::copy_n(ip.begin() + 24, 16, quote.destination.begin());
    std::size_t at = kIp6HeaderSize;
    for (;;) {
        std::size_t length = 0;
        switch (quote.protocol) {
            case 0:   // hop-by-hop options
            case 43:  // routing
            case 60:  // destination options
                if (ip.size() < at + 2) return std::nullopt;
                length = (ip[at + 1] + 1u) * 8;
                break;
            case 51:  // authentication
                if (ip.size() < at + 2) return std::nullopt;
                length = (ip[at + 1] + 2u) * 4;
                break;
            case 44:  // fragment: only the first one holds the protocol's header
                if (ip.size() < at + 8 || (readBig16(ip, at + 2) >> 3) != 0) return std::nullopt;
                length = 8;
                break;
            default:
                quote.message = ip.subspan(at);
                return quote;
        }
        if (ip.size() < at + length) return std::nullopt;
        quote.protocol = ip[at];
        at += length;
    }
}

Answer answerOf(AnswerKind kind, std::uint8_t type, std::uint8_t code, std::uint32_t mtu) {
    return {kind, type, code, kind == AnswerKind::PacketTooBig ? mtu : 0};
}

}  // namespace

std::optional<Quote> quoteOf(core::IpFamily family, std::span<const std::uint8_t> packet) {
    return family == core::IpFamily::V6 ? quoteOfIpv6(packet) : quoteOfIpv4(packet);
}

bool quotesProbe(const Quote& quote, const ProbeKey& key) {
    const bool v6 = isV6(key);
    return quote.family == key.destination.family && quote.destination == key.destination.bytes &&
           quote.protocol == (v6 ? kNextHeaderIcmp6 : kProtocolIcmp) &&
           carriesOurEcho(quote.message, v6 ? kIcmp6EchoRequest : kEchoRequest, key);
}

std::optional<Answer> matchMessage(std::span<const std::uint8_t> icmp, const core::IpAddress& from,
                                   const ProbeKey& key) {
    if (icmp.size() < kIcmpHeaderSize) return std::nullopt;
    const auto family = key.destination.family;
    const auto kind = answerKind(family, icmp[0], icmp[1]);
    if (!kind) return std::nullopt;
    if (*kind == AnswerKind::EchoReply) {
        if (!carriesOurEcho(icmp, icmp[0], key) || !sameAddress(from, key.destination))
            return std::nullopt;
    } else {
        // An error quotes our packet behind its own 8-byte header.
        const auto quote = quoteOf(family, icmp.subspan(kIcmpHeaderSize));
        if (!quote || !quotesProbe(*quote, key)) return std::nullopt;
    }
    return answerOf(*kind, icmp[0], icmp[1], mtuField(family, icmp));
}

std::optional<Answer> matchQueuedError(const QueuedError& error, const ProbeKey& key) {
    const auto kind = answerKind(key.destination.family, error.type, error.code);
    if (!kind || *kind == AnswerKind::EchoReply) return std::nullopt;
    // A ping socket queues errors about its own requests alone: the quote carries ICMP.
    const auto family = error.originalDestination.family;
    const Quote quote{family, error.originalDestination.bytes,
                      family == core::IpFamily::V6 ? kNextHeaderIcmp6 : kProtocolIcmp,
                      error.quoted};
    if (!quotesProbe(quote, key)) return std::nullopt;
    return answerOf(*kind, error.type, error.code, error.info);
}

std::optional<std::span<const std::uint8_t>> rawIpv4Message(
    std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kMinIpHeaderSize || (datagram[0] >> 4) != 4 ||
        datagram[9] != kProtocolIcmp) {
        return std::nullopt;
    }
    const std::size_t headerSize = (datagram[0] & 0x0f) * 4u;
    const std::size_t totalLength = readBig16(datagram, 2);
    if (headerSize < kMinIpHeaderSize || totalLength < headerSize + kIcmpHeaderSize ||
        totalLength > datagram.size()) {
        return std::nullopt;
    }
    const auto icmp = datagram.subspan(headerSize, totalLength - headerSize);
    if (internetChecksum(icmp) != 0) return std::nullopt;
    return icmp;
}

}  // namespace probe

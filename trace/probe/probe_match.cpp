// Matching answers to the probe on plain bytes, for both families and both socket kinds.
#include "trace/probe/probe_match.h"

#include <algorithm>

#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/transport_packet.h"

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

// The IP protocol (IPv6 next header) that carries key's probes.
std::uint8_t protocolOf(const ProbeKey& key) {
    switch (key.method) {
        case ProbeMethod::Udp:
            return kProtocolUdp;
        case ProbeMethod::Tcp:
            return kProtocolTcp;
        case ProbeMethod::Icmp:
            break;
    }
    return isV6(key) ? kNextHeaderIcmp6 : kProtocolIcmp;
}

// A TCP header's ports and sequence number, in its first 8 bytes.
bool carriesOurSyn(std::span<const std::uint8_t> header, const ProbeKey& key) {
    return header.size() >= 8 && readBig16(header, 0) == key.identifier &&
           readBig16(header, 2) == key.port && readBig32(header, 4) == key.tcpSequence;
}

// What a UDP probe's error quoted of its data: its first two bytes, as many of them as came.
bool carriesOurData(std::span<const std::uint8_t> data, const ProbeKey& key) {
    const std::uint8_t ours[] = {static_cast<std::uint8_t>(key.sequence >> 8),
                                 static_cast<std::uint8_t>(key.sequence)};
    return std::equal(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 2), ours);
}

// The payload of a sound IPv4 header of protocol, as far as its total length says.
std::optional<std::span<const std::uint8_t>> ipv4Payload(std::span<const std::uint8_t> datagram,
                                                         std::uint8_t protocol,
                                                         std::size_t minimum) {
    if (datagram.size() < kMinIpHeaderSize || (datagram[0] >> 4) != 4 || datagram[9] != protocol)
        return std::nullopt;
    const std::size_t headerSize = (datagram[0] & 0x0f) * 4u;
    const std::size_t totalLength = readBig16(datagram, 2);
    if (headerSize < kMinIpHeaderSize || totalLength < headerSize + minimum ||
        totalLength > datagram.size()) {
        return std::nullopt;
    }
    return datagram.subspan(headerSize, totalLength - headerSize);
}

Answer answerOf(AnswerKind kind, std::uint8_t type, std::uint8_t code, std::uint32_t mtu) {
    return {kind, type, code, kind == AnswerKind::PacketTooBig ? mtu : 0};
}

}  // namespace

std::optional<Quote> quoteOf(core::IpFamily family, std::span<const std::uint8_t> packet) {
    return family == core::IpFamily::V6 ? quoteOfIpv6(packet) : quoteOfIpv4(packet);
}

bool quotesProbe(const Quote& quote, const ProbeKey& key) {
    if (quote.family != key.destination.family || quote.protocol != protocolOf(key)) return false;
    if (key.method == ProbeMethod::Udp) return false;
    if (key.method == ProbeMethod::Tcp) return carriesOurSyn(quote.message, key);
    return quote.destination == key.destination.bytes &&
           carriesOurEcho(quote.message, isV6(key) ? kIcmp6EchoRequest : kEchoRequest, key);
}

std::optional<Answer> matchMessage(std::span<const std::uint8_t> icmp, const core::IpAddress& from,
                                   const ProbeKey& key) {
    if (icmp.size() < kIcmpHeaderSize) return std::nullopt;
    const auto family = key.destination.family;
    const auto kind = answerKind(family, icmp[0], icmp[1]);
    if (!kind) return std::nullopt;
    if (*kind == AnswerKind::EchoReply) {
        if (key.method != ProbeMethod::Icmp || !carriesOurEcho(icmp, icmp[0], key) ||
            !sameAddress(from, key.destination))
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
    const Quote quote{error.originalDestination.family, error.originalDestination.bytes,
                      protocolOf(key), error.quoted};
    if (key.method == ProbeMethod::Udp ? !carriesOurData(error.quoted, key)
                                       : !quotesProbe(quote, key)) {
        return std::nullopt;
    }
    return answerOf(*kind, error.type, error.code, error.info);
}

std::optional<Answer> matchSegment(std::span<const std::uint8_t> tcp, const ProbeKey& key) {
    if (key.method != ProbeMethod::Tcp || tcp.size() < kTcpHeaderSize) return std::nullopt;
    const std::size_t headerSize = (tcp[12] >> 4) * 4u;
    if (headerSize < kTcpHeaderSize || headerSize > tcp.size()) return std::nullopt;
    // It comes back the other way: from the port we sent to, to ours.
    if (readBig16(tcp, 0) != key.port || readBig16(tcp, 2) != key.identifier) return std::nullopt;
    // A SYN takes one sequence number, so its answers acknowledge the next.
    const std::uint8_t flags = tcp[13];
    if (!(flags & kTcpAck) || readBig32(tcp, 8) != key.tcpSequence + 1) return std::nullopt;
    if (flags & kTcpReset) return Answer{AnswerKind::Reset, 0, 0, 0};
    if (flags & kTcpSyn) return Answer{AnswerKind::SynAck, 0, 0, 0};
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> rawIpv4Message(
    std::span<const std::uint8_t> datagram) {
    const auto icmp = ipv4Payload(datagram, kProtocolIcmp, kIcmpHeaderSize);
    if (!icmp || internetChecksum(*icmp) != 0) return std::nullopt;
    return icmp;
}

std::optional<std::span<const std::uint8_t>> rawIpv4Segment(
    std::span<const std::uint8_t> datagram) {
    return ipv4Payload(datagram, kProtocolTcp, kTcpHeaderSize);
}

}  // namespace probe

// libFuzzer target for the helper's UDP and TCP receive paths of both families: any bytes as a
// raw socket's TCP segment or ICMP message, and as a UDP socket's queued error. The first 27
// bytes choose the probe (seed_corpus.h), so that the fuzzer can reach the matching as well as
// the rejection of foreign packets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "tests/trace/probe/fuzz/seed_corpus.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_match.h"
#include "trace/probe/transport_packet.h"

namespace {

using probe::AnswerKind;

probe::ProbeKey keyOf(const std::uint8_t* data) {
    probe::ProbeKey key;
    const bool v6 = data[0] & seed::kTransportV6;
    key.destination.family = v6 ? core::IpFamily::V6 : core::IpFamily::V4;
    key.method = data[0] & seed::kTransportUdp ? probe::ProbeMethod::Udp : probe::ProbeMethod::Tcp;
    const std::span<const std::uint8_t> bytes(data, seed::kTransportKeySize);
    key.identifier = probe::readBig16(bytes, 1);
    key.port = probe::readBig16(bytes, 3);
    key.tcpSequence = probe::readBig32(bytes, 5);
    key.sequence = probe::readBig16(bytes, 9);
    std::memcpy(key.destination.bytes.data(), data + 11, v6 ? 16 : 4);
    return key;
}

// What a TCP answer must be: from the destination port to ours, acknowledging the SYN.
void checkSegment(const probe::Answer& answer, std::span<const std::uint8_t> tcp,
                  const probe::ProbeKey& key) {
    if (answer.kind != AnswerKind::SynAck && answer.kind != AnswerKind::Reset) std::abort();
    if (key.method != probe::ProbeMethod::Tcp || tcp.size() < probe::kTcpHeaderSize) std::abort();
    if (probe::readBig16(tcp, 0) != key.port || probe::readBig16(tcp, 2) != key.identifier)
        std::abort();
    if (probe::readBig32(tcp, 8) != key.tcpSequence + 1) std::abort();
}

// What an ICMP error about a SYN must quote: our ports and sequence number.
void checkError(const probe::Answer& answer, std::span<const std::uint8_t> icmp,
                const probe::ProbeKey& key) {
    const auto family = key.destination.family;
    if (probe::answerKind(family, answer.type, answer.code) != answer.kind) std::abort();
    if (answer.kind == AnswerKind::EchoReply || key.method != probe::ProbeMethod::Tcp) std::abort();
    const auto quote = probe::quoteOf(family, icmp.subspan(8));
    if (!quote || quote->protocol != probe::kProtocolTcp || quote->message.size() < 8) std::abort();
    if (probe::readBig32(quote->message, 4) != key.tcpSequence) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < seed::kTransportKeySize) return 0;
    const probe::ProbeKey key = keyOf(data);
    const bool v6 = key.destination.family == core::IpFamily::V6;
    const std::span<const std::uint8_t> packet(data + seed::kTransportKeySize,
                                               size - seed::kTransportKeySize);
    core::IpAddress router = key.destination;
    router.bytes[3] ^= 1;

    // A raw TCP socket's datagram: over IPv4 behind its IP header, over IPv6 the segment alone.
    const auto segment = v6 ? std::optional(packet) : probe::rawIpv4Segment(packet);
    if (segment) {
        if (const auto answer = probe::matchSegment(*segment, key))
            checkSegment(*answer, *segment, key);
    }
    // A raw ICMP socket's datagram, from a router.
    const auto icmp = v6 ? std::optional(packet) : probe::rawIpv4Message(packet);
    if (icmp) {
        if (const auto answer = probe::matchMessage(*icmp, router, key))
            checkError(*answer, *icmp, key);
    }
    // The same bytes as the data a UDP socket's error queue hands back.
    const probe::QueuedError queued{v6 ? probe::kIcmp6TimeExceeded : probe::kTimeExceeded, 0, 0,
                                    key.destination, packet};
    if (const auto answer = probe::matchQueuedError(queued, key)) {
        if (answer->kind != AnswerKind::TimeExceeded) std::abort();
        if (key.method == probe::ProbeMethod::Udp && !packet.empty() &&
            packet[0] != (key.sequence >> 8))
            std::abort();
    }
    return 0;
}

// libFuzzer target for the ICMP helper's receive paths: any bytes as a received packet.
// The first 8 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign packets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_match.h"

namespace {

constexpr auto kFamily = core::IpFamily::V4;

// What the answer table and the quote check promise of any answer; an error that a raw socket
// takes, the same error read from a ping socket's error queue gives alike.
void check(const probe::Answer& answer, std::span<const std::uint8_t> icmp,
           const core::IpAddress& from, const probe::ProbeKey& key) {
    if (probe::answerKind(kFamily, answer.type, answer.code) != answer.kind) std::abort();
    if (answer.kind != probe::AnswerKind::PacketTooBig && answer.mtu != 0) std::abort();
    if (answer.kind == probe::AnswerKind::EchoReply) {
        if (from.bytes != key.destination.bytes) std::abort();
        return;
    }
    const auto quote = probe::quoteOf(kFamily, icmp.subspan(8));
    if (!quote) std::abort();
    core::IpAddress original;
    original.bytes = quote->destination;
    const probe::QueuedError queued{answer.type, answer.code, probe::mtuField(kFamily, icmp),
                                    original, quote->message};
    if (probe::matchQueuedError(queued, key) != answer) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    probe::ProbeKey key;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(key.destination.bytes.data(), data + 4, 4);
    const std::span<const std::uint8_t> packet(data + 8, size - 8);
    core::IpAddress elsewhere = key.destination;
    elsewhere.bytes[3] ^= 1;

    // A raw socket's datagram, IP header first, from the destination and from another node.
    if (const auto icmp = probe::rawIpv4Message(packet)) {
        for (const auto& from : {key.destination, elsewhere}) {
            if (const auto answer = probe::matchMessage(*icmp, from, key))
                check(*answer, *icmp, from, key);
        }
    }
    // The same bytes as a ping socket's datagram and as a quote from its error queue.
    if (const auto answer = probe::matchMessage(packet, key.destination, key))
        check(*answer, packet, key.destination, key);
    const probe::QueuedError queued{probe::kTimeExceeded, 0, 0, key.destination, packet};
    if (const auto answer = probe::matchQueuedError(queued, key))
        if (answer->kind != probe::AnswerKind::TimeExceeded) std::abort();
    return 0;
}

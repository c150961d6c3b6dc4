// libFuzzer target for the ICMP helper's ICMPv6 receive paths: any bytes as a received message.
// The first 20 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "trace/probe/icmp6_packet.h"
#include "trace/probe/probe_match.h"

namespace {

constexpr auto kFamily = core::IpFamily::V6;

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
    original.family = kFamily;
    original.bytes = quote->destination;
    const probe::QueuedError queued{answer.type, answer.code, probe::mtuField(kFamily, icmp),
                                    original, quote->message};
    if (probe::matchQueuedError(queued, key) != answer) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 20) return 0;
    probe::ProbeKey key;
    key.destination.family = kFamily;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(key.destination.bytes.data(), data + 4, 16);
    const std::span<const std::uint8_t> message(data + 20, size - 20);
    core::IpAddress elsewhere = key.destination;
    elsewhere.bytes[15] ^= 1;

    // A raw socket's message (and a ping socket's datagram, which is the same), from the
    // destination and from another node.
    for (const auto& from : {key.destination, elsewhere}) {
        if (const auto answer = probe::matchMessage(message, from, key))
            check(*answer, message, from, key);
    }
    // The same bytes as a quote from a ping socket's error queue.
    const probe::QueuedError queued{probe::kIcmp6TimeExceeded, 0, 0, key.destination, message};
    if (const auto answer = probe::matchQueuedError(queued, key))
        if (answer->kind != probe::AnswerKind::TimeExceeded) std::abort();
    return 0;
}

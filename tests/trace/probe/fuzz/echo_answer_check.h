// What the ICMP and ICMPv6 fuzzers share: the probe key in front of their input, and what any
// answer to an echo probe must be.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "trace/probe/answer_table.h"
#include "trace/probe/probe_match.h"

namespace fuzz {

// The key's bytes (seed::withKey): identifier and sequence, then the destination of family.
inline std::size_t echoKeySize(core::IpFamily family) {
    return family == core::IpFamily::V6 ? 20 : 8;
}

inline probe::ProbeKey echoKeyOf(core::IpFamily family, const std::uint8_t* data) {
    probe::ProbeKey key;
    key.destination.family = family;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(key.destination.bytes.data(), data + 4, echoKeySize(family) - 4);
    return key;
}

// What the answer table and the quote check promise of any answer; an error that a raw socket
// takes, the same error read from a ping socket's error queue gives alike.
inline void checkEchoAnswer(core::IpFamily family, const probe::Answer& answer,
                            std::span<const std::uint8_t> icmp, const core::IpAddress& from,
                            const probe::ProbeKey& key) {
    if (probe::answerKind(family, answer.type, answer.code) != answer.kind) std::abort();
    if (answer.kind != probe::AnswerKind::PacketTooBig && answer.mtu != 0) std::abort();
    if (answer.kind == probe::AnswerKind::EchoReply) {
        if (from.bytes != key.destination.bytes) std::abort();
        return;
    }
    const auto quote = probe::quoteOf(family, icmp.subspan(8));
    if (!quote) std::abort();
    core::IpAddress original;
    original.family = family;
    original.bytes = quote->destination;
    const probe::QueuedError queued{answer.type, answer.code, probe::mtuField(family, icmp),
                                    original, quote->message};
    if (probe::matchQueuedError(queued, key) != answer) std::abort();
}

}  // namespace fuzz

// What the ICMP and ICMPv6 fuzzers share: the probe key in front of their input, and what any
// answer to an echo probe must be.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "trace/probe/answer_table.h"
#include "trace/probe/probe_match.h"

namespace fuzz {

// What an input holds: the probe its first bytes choose (seed::withKey: identifier and sequence,
// then the destination of the family), the answer after them, and a node other than the
// destination.
struct EchoInput {
    probe::ProbeKey key;
    std::span<const std::uint8_t> answer;
    core::IpAddress elsewhere;
};

// Nothing when the input is shorter than the key.
inline std::optional<EchoInput> echoInputOf(core::IpFamily family, const std::uint8_t* data,
                                            std::size_t size) {
    const std::size_t addressSize = family == core::IpFamily::V6 ? 16 : 4;
    if (size < 4 + addressSize) return std::nullopt;
    EchoInput input;
    input.key.destination.family = family;
    input.key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    input.key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(input.key.destination.bytes.data(), data + 4, addressSize);
    input.answer = std::span<const std::uint8_t>(data + 4 + addressSize, size - 4 - addressSize);
    input.elsewhere = input.key.destination;
    input.elsewhere.bytes[addressSize - 1] ^= 1;
    return input;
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

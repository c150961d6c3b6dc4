// libFuzzer target for the ICMP helper's ICMPv6 receive paths: any bytes as a received message.
// The first 20 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign messages.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tests/trace/probe/fuzz/echo_answer_check.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/probe_match.h"

namespace {

constexpr auto kFamily = core::IpFamily::V6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::echoInputOf(kFamily, data, size);
    if (!input) return 0;
    const auto& [key, message, elsewhere] = *input;

    // A raw socket's message (and a ping socket's datagram, which is the same), from the
    // destination and from another node.
    for (const auto& from : {key.destination, elsewhere}) {
        if (const auto answer = probe::matchMessage(message, from, key))
            fuzz::checkEchoAnswer(kFamily, *answer, message, from, key);
    }
    // The same bytes as a quote from a ping socket's error queue.
    const probe::QueuedError queued{probe::kIcmp6TimeExceeded, 0, 0, key.destination, message};
    if (const auto answer = probe::matchQueuedError(queued, key))
        if (answer->kind != probe::AnswerKind::TimeExceeded) std::abort();
    return 0;
}

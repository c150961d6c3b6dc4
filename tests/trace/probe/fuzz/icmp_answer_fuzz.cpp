// libFuzzer target for the ICMP helper's receive paths: any bytes as a received packet.
// The first 8 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign packets.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tests/trace/probe/fuzz/echo_answer_check.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_match.h"

namespace {

constexpr auto kFamily = core::IpFamily::V4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::echoInputOf(kFamily, data, size);
    if (!input) return 0;
    const auto& [key, packet, elsewhere] = *input;

    // A raw socket's datagram, IP header first, from the destination and from another node.
    if (const auto icmp = probe::rawIpv4Message(packet)) {
        for (const auto& from : {key.destination, elsewhere}) {
            if (const auto answer = probe::matchMessage(*icmp, from, key))
                fuzz::checkEchoAnswer(kFamily, *answer, *icmp, from, key);
        }
    }
    // The same bytes as a ping socket's datagram and as a quote from its error queue.
    if (const auto answer = probe::matchMessage(packet, key.destination, key))
        fuzz::checkEchoAnswer(kFamily, *answer, packet, key.destination, key);
    const probe::QueuedError queued{probe::kTimeExceeded, 0, 0, key.destination, packet};
    if (const auto answer = probe::matchQueuedError(queued, key))
        if (answer->kind != probe::AnswerKind::TimeExceeded) std::abort();
    return 0;
}

// Writes the ICMP fuzzer's seed corpus: a probe key followed by the answers a trace meets.
#include <cstdint>
#include <vector>

#include "tests/trace/probe/fuzz/seed_corpus.h"
#include "trace/probe/icmp_packet.h"

namespace {

using seed::Bytes;

constexpr std::uint16_t kIdentifier = 0x3de5;
constexpr std::uint16_t kSequence = 7;
const Bytes kTarget{10, 0, 4, 2};
const Bytes kRouter{10, 0, 1, 2};
const Bytes kClient{10, 0, 0, 1};

Bytes echoReply() {
    Bytes icmp = probe::buildEchoRequest(kIdentifier, kSequence, 32);
    icmp[0] = probe::kEchoReply;
    seed::putChecksum(icmp, 0, 2);
    Bytes packet = seed::ipv4Header(kTarget, kClient, icmp.size());
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

// An ICMP error from the router quoting our request's IP header and its first 8 bytes; mtu goes
// where fragmentation needed carries it.
Bytes errorQuotingRequest(std::uint8_t type, std::uint8_t code, std::uint16_t mtu = 0) {
    const Bytes request = probe::buildEchoRequest(kIdentifier, kSequence, 32);
    Bytes quoted = seed::ipv4Header(kClient, kTarget, request.size());
    quoted.insert(quoted.end(), request.begin(), request.begin() + 8);
    Bytes icmp{type,
               code,
               0,
               0,
               0,
               0,
               static_cast<std::uint8_t>(mtu >> 8),
               static_cast<std::uint8_t>(mtu)};
    icmp.insert(icmp.end(), quoted.begin(), quoted.end());
    seed::putChecksum(icmp, 0, 2);
    Bytes packet = seed::ipv4Header(kRouter, kClient, icmp.size());
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

Bytes withKey(const Bytes& answer) {
    return seed::withKey(kIdentifier, kSequence, kTarget, answer);
}

}  // namespace

int main(int argc, char** argv) {
    const Bytes request = probe::buildEchoRequest(kIdentifier, kSequence, 32);
    const std::vector<Bytes> seeds{
        withKey(echoReply()),
        withKey(errorQuotingRequest(probe::kTimeExceeded, 0)),
        withKey(errorQuotingRequest(probe::kDestinationUnreachable, 1)),
        withKey(
            errorQuotingRequest(probe::kDestinationUnreachable, probe::kFragmentationNeeded, 1400)),
        withKey(errorQuotingRequest(probe::kParameterProblem, 0)),
        withKey(errorQuotingRequest(5, 1)),  // a redirect, which is no answer
        withKey(request),                    // what the ping socket's error queue hands back
    };
    return seed::writeSeeds(argc, argv, seeds);
}

// Writes the ICMPv6 fuzzer's seed corpus: a probe key followed by the answers a trace meets.
#include <cstdint>
#include <vector>

#include "tests/trace/probe/fuzz/seed_corpus.h"
#include "trace/probe/icmp6_packet.h"

namespace {

using seed::Bytes;

constexpr std::uint16_t kIdentifier = 0x3de5;
constexpr std::uint16_t kSequence = 7;
// 2001:db8:7::2 and 2001:db8:1::1
const Bytes kTarget{0x20, 0x01, 0x0d, 0xb8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
const Bytes kClient{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Our request as it left: the IPv6 header, a fragment header when asked, the ICMPv6 request.
Bytes ourPacket(bool fragmented) {
    const Bytes request = probe::buildEcho6Request(kIdentifier, kSequence, 32);
    const std::size_t payload = request.size() + (fragmented ? 8 : 0);
    Bytes ip{0x60,
             0,
             0,
             0,
             static_cast<std::uint8_t>(payload >> 8),
             static_cast<std::uint8_t>(payload),
             static_cast<std::uint8_t>(fragmented ? 44 : 58),
             64};
    ip.insert(ip.end(), kClient.begin(), kClient.end());
    ip.insert(ip.end(), kTarget.begin(), kTarget.end());
    if (fragmented) ip.insert(ip.end(), {58, 0, 0, 1, 0, 0, 0, 9});
    ip.insert(ip.end(), request.begin(), request.end());
    return ip;
}

Bytes error(std::uint8_t type, std::uint8_t code, bool fragmented) {
    Bytes icmp{type, code, 0, 0, 0, 0, 0, 0};
    const Bytes quoted = ourPacket(fragmented);
    icmp.insert(icmp.end(), quoted.begin(), quoted.end());
    return icmp;
}

Bytes withKey(const Bytes& answer) {
    return seed::withKey(kIdentifier, kSequence, kTarget, answer);
}

}  // namespace

int main(int argc, char** argv) {
    Bytes reply = probe::buildEcho6Request(kIdentifier, kSequence, 32);
    reply[0] = probe::kIcmp6EchoReply;
    const std::vector<Bytes> seeds{
        withKey(reply),
        withKey(error(probe::kIcmp6TimeExceeded, 0, false)),
        withKey(error(probe::kIcmp6DestinationUnreachable, 0, false)),
        withKey(error(probe::kIcmp6TimeExceeded, 0, true)),
        withKey(probe::buildEcho6Request(kIdentifier, kSequence, 32)),  // the error queue's quote
    };
    return seed::writeSeeds(argc, argv, seeds);
}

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

// An extension header in front of our request: none, a fragment or a hop-by-hop one.
enum class Extension : std::uint8_t { None = 58, Fragment = 44, HopByHop = 0 };

// Our request as it left: the IPv6 header, the extension header asked for, the ICMPv6 request.
Bytes ourPacket(Extension extension) {
    const Bytes request = probe::buildEcho6Request(kIdentifier, kSequence, 32);
    const bool extended = extension != Extension::None;
    const std::size_t payload = request.size() + (extended ? 8 : 0);
    Bytes ip{0x60,
             0,
             0,
             0,
             static_cast<std::uint8_t>(payload >> 8),
             static_cast<std::uint8_t>(payload),
             static_cast<std::uint8_t>(extension),
             64};
    ip.insert(ip.end(), kClient.begin(), kClient.end());
    ip.insert(ip.end(), kTarget.begin(), kTarget.end());
    if (extension == Extension::Fragment) ip.insert(ip.end(), {58, 0, 0, 1, 0, 0, 0, 9});
    if (extension == Extension::HopByHop) ip.insert(ip.end(), {58, 0, 1, 4, 0, 0, 0, 0});
    ip.insert(ip.end(), request.begin(), request.end());
    return ip;
}

// An error quoting our packet; rest is its 4 bytes after the checksum (a too-big one's MTU).
Bytes error(std::uint8_t type, std::uint8_t code, Extension extension = Extension::None,
            std::uint32_t rest = 0) {
    Bytes icmp{type,
               code,
               0,
               0,
               static_cast<std::uint8_t>(rest >> 24),
               static_cast<std::uint8_t>(rest >> 16),
               static_cast<std::uint8_t>(rest >> 8),
               static_cast<std::uint8_t>(rest)};
    const Bytes quoted = ourPacket(extension);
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
        withKey(error(probe::kIcmp6TimeExceeded, 0)),
        withKey(error(probe::kIcmp6DestinationUnreachable, 0)),
        withKey(error(probe::kIcmp6TimeExceeded, 0, Extension::Fragment)),
        withKey(error(probe::kIcmp6TimeExceeded, 0, Extension::HopByHop)),
        withKey(error(probe::kIcmp6PacketTooBig, 0, Extension::None, 1280)),
        withKey(error(probe::kIcmp6ParameterProblem, 1, Extension::None, 40)),
        withKey(error(137, 0)),  // a redirect, which is no answer
        withKey(probe::buildEcho6Request(kIdentifier, kSequence, 32)),  // the error queue's quote
    };
    return seed::writeSeeds(argc, argv, seeds);
}

// Writes the UDP and TCP fuzzer's seed corpus: a probe key followed by the answers a trace meets,
// for both families.
#include <cstdint>
#include <vector>

#include "core/ip_address.h"
#include "tests/trace/probe/fuzz/seed_corpus.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/transport_packet.h"

namespace {

using seed::Bytes;

constexpr std::uint16_t kOurPort = 40000;
constexpr std::uint16_t kTheirPort = 443;
constexpr std::uint32_t kSequence = 0x89abcdef;
constexpr std::uint16_t kData = 0x3de5;

struct Family {
    bool v6;
    Bytes client, router, target;
};
const Family kV4{false, {10, 0, 0, 1}, {10, 0, 1, 2}, {10, 0, 4, 2}};
const Family kV6{true,
                 {0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                 {0x20, 0x01, 0x0d, 0xb8, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
                 {0x20, 0x01, 0x0d, 0xb8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};

core::IpAddress address(const Family& f, const Bytes& bytes) {
    core::IpAddress a;
    a.family = f.v6 ? core::IpFamily::V6 : core::IpFamily::V4;
    std::copy(bytes.begin(), bytes.end(), a.bytes.begin());
    return a;
}

Bytes ipv6Header(const Bytes& source, const Bytes& destination, std::size_t payload,
                 std::uint8_t next) {
    Bytes ip{
        0x60, 0, 0, 0, static_cast<std::uint8_t>(payload >> 8), static_cast<std::uint8_t>(payload),
        next, 64};
    ip.insert(ip.end(), source.begin(), source.end());
    ip.insert(ip.end(), destination.begin(), destination.end());
    return ip;
}

// A packet from source to destination as a raw socket of f's family hands it up: over IPv4
// behind an IP header, over IPv6 alone.
Bytes received(const Family& f, const Bytes& source, const Bytes& destination,
               std::uint8_t protocol, const Bytes& payload) {
    if (f.v6) return payload;
    Bytes packet = seed::ipv4Header(source, destination, payload.size(), protocol);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

Bytes syn(const Family& f) {
    return probe::buildTcpSyn({address(f, f.client), address(f, f.target), kOurPort, kTheirPort},
                              kSequence);
}

// The target's answer to our SYN with these flags.
Bytes answer(const Family& f, std::uint8_t flags) {
    Bytes tcp =
        probe::buildTcpSyn({address(f, f.target), address(f, f.client), kTheirPort, kOurPort}, 7);
    tcp[13] = flags;
    const std::uint32_t ack = kSequence + 1;
    for (int i = 0; i < 4; ++i) tcp[8 + i] = static_cast<std::uint8_t>(ack >> (24 - 8 * i));
    return received(f, f.target, f.client, probe::kProtocolTcp, tcp);
}

// An ICMP error from the router quoting our SYN's IP header and its first 8 bytes.
Bytes errorQuotingSyn(const Family& f, std::uint8_t type, std::uint8_t code) {
    const Bytes ours = syn(f);
    Bytes quoted = f.v6 ? ipv6Header(f.client, f.target, ours.size(), probe::kProtocolTcp)
                        : seed::ipv4Header(f.client, f.target, ours.size(), probe::kProtocolTcp);
    quoted.insert(quoted.end(), ours.begin(), ours.begin() + 8);
    Bytes icmp{type, code, 0, 0, 0, 0, 0, 0};
    icmp.insert(icmp.end(), quoted.begin(), quoted.end());
    if (!f.v6) seed::putChecksum(icmp, 0, 2);
    return received(f, f.router, f.client, f.v6 ? 58 : 1, icmp);
}

Bytes withKey(const Family& f, bool udp, const Bytes& packet) {
    const auto flags = static_cast<std::uint8_t>((f.v6 ? seed::kTransportV6 : 0) |
                                                 (udp ? seed::kTransportUdp : 0));
    return seed::withTransportKey(flags, kOurPort, kTheirPort, kSequence, kData, f.target, packet);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> seeds;
    for (const Family& f : {kV4, kV6}) {
        const std::uint8_t timeExceeded = f.v6 ? probe::kIcmp6TimeExceeded : probe::kTimeExceeded;
        const std::uint8_t unreachable =
            f.v6 ? probe::kIcmp6DestinationUnreachable : probe::kDestinationUnreachable;
        const std::uint8_t portCode = f.v6 ? probe::kIcmp6PortUnreachable : probe::kPortUnreachable;
        seeds.push_back(withKey(f, false, answer(f, probe::kTcpSyn | probe::kTcpAck)));
        seeds.push_back(withKey(f, false, answer(f, probe::kTcpReset | probe::kTcpAck)));
        seeds.push_back(withKey(f, false, errorQuotingSyn(f, timeExceeded, 0)));
        seeds.push_back(withKey(f, false, errorQuotingSyn(f, unreachable, portCode)));
        // What a UDP socket's error queue hands back: the probe's data, or nothing of it.
        seeds.push_back(withKey(f, true, probe::buildUdpPayload(kData, 32)));
        seeds.push_back(withKey(f, true, {}));
    }
    return seed::writeSeeds(argc, argv, seeds);
}

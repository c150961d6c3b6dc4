// libFuzzer target for the ICMP helper's receive paths: any bytes as a received packet.
// The first 8 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign packets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "trace/probe/icmp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    probe::ProbeKey key;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(&key.destination, data + 4, 4);
    const std::span<const std::uint8_t> packet(data + 8, size - 8);

    // A raw socket's datagram: an echo reply is ours only when it comes from the destination.
    if (const auto answer = probe::matchRawPacket(packet, key)) {
        if (answer->type != probe::kEchoReply && answer->type != probe::kTimeExceeded &&
            answer->type != probe::kDestinationUnreachable)
            std::abort();
        if (answer->type == probe::kEchoReply && answer->from != key.destination) std::abort();
    }
    // The same bytes as a ping socket's reply and as a quoted request from its error queue.
    if (const auto answer = probe::matchPingReply(packet, key.destination, key))
        if (answer->type != probe::kEchoReply) std::abort();
    if (const auto answer = probe::matchPingError(packet, key.destination, 0x01020304u,
                                                  probe::kTimeExceeded, 0, key))
        if (answer->from != 0x01020304u) std::abort();
    return 0;
}

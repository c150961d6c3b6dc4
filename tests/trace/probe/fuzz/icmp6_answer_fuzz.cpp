// libFuzzer target for the ICMP helper's ICMPv6 receive paths: any bytes as a received message.
// The first 20 bytes choose the probe (identifier, sequence, destination), so that the fuzzer
// can reach the matching as well as the rejection of foreign messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "trace/probe/icmp6_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 20) return 0;
    probe::Probe6Key key;
    key.identifier = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    key.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::memcpy(key.destination.data(), data + 4, 16);
    const std::span<const std::uint8_t> message(data + 20, size - 20);
    probe::Ip6Bytes elsewhere = key.destination;
    elsewhere[15] ^= 1;

    // A raw socket's message: only an echo reply or an error is ever an answer, and an echo reply
    // only from the destination.
    if (const auto answer = probe::matchRaw6Packet(message, key.destination, key)) {
        if (answer->type != probe::kIcmp6EchoReply && answer->type >= probe::kIcmp6EchoRequest)
            std::abort();
    }
    if (const auto answer = probe::matchRaw6Packet(message, elsewhere, key))
        if (answer->type == probe::kIcmp6EchoReply) std::abort();
    // The same bytes as a ping socket's reply and as a quoted request from its error queue.
    if (const auto answer = probe::matchPing6Reply(message, key.destination, key))
        if (answer->type != probe::kIcmp6EchoReply) std::abort();
    if (const auto answer =
            probe::matchPing6Error(message, key.destination, probe::kIcmp6TimeExceeded, 0, key))
        if (answer->type != probe::kIcmp6TimeExceeded) std::abort();
    return 0;
}

// Telling whether a received ICMP or ICMPv6 message answers our probe, the same way for a raw
// socket and for a ping socket: one answer table (answer_table.h) and one quote check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/ip_address.h"
#include "trace/probe/answer_table.h"

namespace probe {

// What identifies one probe on the wire. Identifier and sequence are host order; the
// destination's family is the probe's.
struct ProbeKey {
    core::IpAddress destination;
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
};

// An answer to a probe; who sent it the socket tells.
struct Answer {
    AnswerKind kind = AnswerKind::EchoReply;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint32_t mtu = 0;  // of a PacketTooBig: what the next link carries, 0 when not given
    friend bool operator==(const Answer&, const Answer&) = default;
};

// What an ICMP error quotes of the packet it is about, once the IP header and its options or
// extension headers are passed: where the packet went, the protocol it carried and as much of
// that protocol's message as was quoted.
struct Quote {
    core::IpFamily family = core::IpFamily::V4;
    std::array<unsigned char, 16> destination{};  // an IPv4 one in the first four bytes
    std::uint8_t protocol = 0;                    // IPv4 protocol, or IPv6 next header
    std::span<const std::uint8_t> message;
};

// The quote in an error's body: the quoted IPv4 packet with its options, or the IPv6 one with
// its hop-by-hop, routing, destination options, authentication and fragment headers, as the
// kernel passes them for a ping socket. Nothing when the header is not sound, or the quote is of
// a later IPv6 fragment, which holds no header of the protocol.
std::optional<Quote> quoteOf(core::IpFamily family, std::span<const std::uint8_t> packet);

// Whether quote is of key's probe: the same family and destination, and the echo request with
// key's identifier and sequence.
bool quotesProbe(const Quote& quote, const ProbeKey& key);

// An ICMP message of key's family sent by from: what a raw socket hands up (past the IPv4
// header, see rawIpv4Message) or a ping socket's datagram. The answer when the table names its
// type and it is the echo reply to key from key's destination, or an error that quotes key.
std::optional<Answer> matchMessage(std::span<const std::uint8_t> icmp, const core::IpAddress& from,
                                   const ProbeKey& key);

// An ICMP error from a ping socket's error queue, as the kernel hands it back: the type, code and
// information word of the error (the MTU of a PacketTooBig), where the quoted packet went and the
// quoted message itself, its IP header and extension headers already passed.
struct QueuedError {
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint32_t info = 0;
    core::IpAddress originalDestination;
    std::span<const std::uint8_t> quoted;
};
std::optional<Answer> matchQueuedError(const QueuedError& error, const ProbeKey& key);

// The ICMP message in a datagram from a raw IPv4 socket, IP header first; nothing when the header
// is not sound or the checksum is wrong (a raw socket sees packets before the kernel's own test).
std::optional<std::span<const std::uint8_t>> rawIpv4Message(std::span<const std::uint8_t> datagram);

}  // namespace probe

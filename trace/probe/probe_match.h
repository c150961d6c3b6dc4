// Telling whether a received ICMP or ICMPv6 message, or a TCP segment, answers our probe, the
// same way for every socket kind: one answer table (answer_table.h) and one quote check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/ip_address.h"
#include "trace/probe/answer_table.h"

namespace probe {

// What a probe is: an ICMP echo request, a UDP datagram or a TCP SYN.
enum class ProbeMethod : std::uint8_t { Icmp, Udp, Tcp };

// What identifies one probe on the wire, in host order; the destination's family is the
// probe's. A UDP or TCP probe's flow (its ports) is fixed for a trace, and what tells its probes
// apart lies elsewhere: the TCP sequence number, in the 8 bytes an ICMP error is sure to quote,
// and the first two bytes of a UDP probe's data, which give it its checksum and which a UDP
// socket's error queue hands back (it keeps the quoted UDP header to itself).
struct ProbeKey {
    core::IpAddress destination;
    std::uint16_t identifier = 0;  // of an echo request; the source port of UDP and TCP
    std::uint16_t sequence = 0;    // of an echo request; a UDP probe's first two bytes of data
    ProbeMethod method = ProbeMethod::Icmp;
    std::uint16_t port = 0;         // the destination port of UDP and TCP
    std::uint32_t tcpSequence = 0;  // the SYN's sequence number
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

// Whether quote is of key's probe, of the same family and protocol: for ICMP the echo request
// to key's destination with key's identifier and sequence; for TCP the SYN with key's ports and
// sequence number, wherever it went, as a NAT on the way may have rewritten its destination.
// UDP's errors come through the error queue alone (matchQueuedError).
bool quotesProbe(const Quote& quote, const ProbeKey& key);

// An ICMP message of key's family sent by from: what a raw socket hands up (past the IPv4
// header, see rawIpv4Message) or a ping socket's datagram. The answer when the table names its
// type and it is the echo reply to key from key's destination, or an error that quotes key.
std::optional<Answer> matchMessage(std::span<const std::uint8_t> icmp, const core::IpAddress& from,
                                   const ProbeKey& key);

// A TCP segment that a raw socket hands up (over IPv4 past its IP header, see rawIpv4Segment),
// from whichever node: a SynAck or a Reset when it comes from key's destination port to key's
// source port and acknowledges key's SYN.
std::optional<Answer> matchSegment(std::span<const std::uint8_t> tcp, const ProbeKey& key);

// An ICMP error from a ping or UDP socket's error queue, as the kernel hands it back: the type,
// code and information word of the error (the MTU of a PacketTooBig), where the quoted packet
// went and what it quoted past the IP header and extension headers: a ping socket's whole ICMP
// message, a UDP socket's data behind the UDP header. The kernel queues errors about a socket's
// own packets alone, found by their ports for UDP. A UDP error whose router quoted only the
// header (RFC 792 asks no more) cannot be told apart from the errors of the trace's earlier
// probes, and is taken as the current one's.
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
// The TCP segment in a datagram from a raw IPv4 socket; nothing when the header is not sound.
std::optional<std::span<const std::uint8_t>> rawIpv4Segment(std::span<const std::uint8_t> datagram);

}  // namespace probe

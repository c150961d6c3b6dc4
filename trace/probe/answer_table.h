// What each ICMP and ICMPv6 message is to a probe: one table per family, read by every socket
// kind and by the raw sockets' filters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/ip_address.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"

namespace probe {

// The answers a trace tells apart. The ICMP kinds but EchoReply are errors that quote the
// probe; the last three are the destination's own answers to a TCP SYN or a UDP datagram.
enum class AnswerKind : std::uint8_t {
    EchoReply,         // the destination answered the echo
    TimeExceeded,      // a TTL (hop limit) ran out on the way, or a reassembly timer
    Unreachable,       // a node cannot deliver to the destination
    PortUnreachable,   // the destination has nothing at the probe's port
    PacketTooBig,      // too large for the next link: IPv4 fragmentation needed, ICMPv6 type 2
    ParameterProblem,  // a node could not process a field of the probe's header
    SynAck,            // a TCP SYN-ACK: the port takes connections
    Reset,             // a TCP RST that acknowledges the SYN: the port takes none
    UdpReply,          // a UDP datagram back from the probe's port
};

// One row: a message type, one code of it or all of them, and its kind. A row names an ICMP
// message, not a probe protocol, so UDP and TCP probes, matched by what the error quotes, read
// the same rows.
struct AnswerRule {
    std::uint8_t type = 0;
    std::optional<std::uint8_t> code;  // nothing: every code
    AnswerKind kind = AnswerKind::EchoReply;
};

// The first row that fits wins. A message no row names is no answer: a redirect (it only advises
// a better route, the probe went on), a source quench (RFC 6633), an echo request, timestamps,
// neighbour discovery and any other type.
inline constexpr AnswerRule kIcmpRules[] = {
    {kEchoReply, std::nullopt, AnswerKind::EchoReply},
    {kDestinationUnreachable, kFragmentationNeeded, AnswerKind::PacketTooBig},
    {kDestinationUnreachable, kPortUnreachable, AnswerKind::PortUnreachable},
    {kDestinationUnreachable, std::nullopt, AnswerKind::Unreachable},
    {kTimeExceeded, std::nullopt, AnswerKind::TimeExceeded},
    {kParameterProblem, std::nullopt, AnswerKind::ParameterProblem},
};
inline constexpr AnswerRule kIcmp6Rules[] = {
    {kIcmp6EchoReply, std::nullopt, AnswerKind::EchoReply},
    {kIcmp6DestinationUnreachable, kIcmp6PortUnreachable, AnswerKind::PortUnreachable},
    {kIcmp6DestinationUnreachable, std::nullopt, AnswerKind::Unreachable},
    {kIcmp6PacketTooBig, std::nullopt, AnswerKind::PacketTooBig},
    {kIcmp6TimeExceeded, std::nullopt, AnswerKind::TimeExceeded},
    {kIcmp6ParameterProblem, std::nullopt, AnswerKind::ParameterProblem},
};

std::span<const AnswerRule> answerRules(core::IpFamily family);

// The kind of an ICMP (IPv4) or ICMPv6 (IPv6) message; nothing when it is no answer.
std::optional<AnswerKind> answerKind(core::IpFamily family, std::uint8_t type, std::uint8_t code);

// The MTU of the next link that a PacketTooBig message gives in its 8-byte header: bytes 6 and 7
// for IPv4 (RFC 1191; 0 from a router older than that), bytes 4 to 7 for ICMPv6 (RFC 4443).
std::uint32_t mtuField(core::IpFamily family, std::span<const std::uint8_t> header);

}  // namespace probe

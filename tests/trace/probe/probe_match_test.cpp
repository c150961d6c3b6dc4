// Unit tests of matching answers to the probe: one table of rows per family and probe method,
// each ICMP error read as a raw socket receives it and as a ping or UDP socket's error queue
// does, with the same answer expected of both; and the TCP segments that answer a SYN.
#include "trace/probe/probe_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "core/ip_address.h"
#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/transport_packet.h"

namespace probe {

// GoogleTest finds this by argument-dependent lookup, so it must stay in probe beside Answer,
// outside the unnamed namespace; without it a failed comparison would print raw bytes. The int
// casts matter because an 8-bit value would be streamed as a character.
void PrintTo(const Answer& a, std::ostream* os) {
    *os << "kind " << int(a.kind) << " type " << int(a.type) << " code " << int(a.code) << " mtu "
        << a.mtu;
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using core::IpAddress;

// Takes well-formed literals only: value() has no fallback for text that does not parse, and most
// calls run while the constants below are being initialized, before any test starts.
IpAddress ip(const char* text) { return core::parseIpAddress(text).value(); }

// The left operand is taken by value, so the caller's vector stays untouched, long chains reuse
// the temporary, and adding a vector to itself never inserts a range of the vector being grown.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The caller must pass n no larger than bytes.size(); nothing checks it, and a larger n would form
// an iterator past the end.
Bytes first(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// An ICMP message: type, code, checksum, the 4 bytes of rest-of-header and the body. The checksum
// is IPv4's; over IPv6 the kernel has checked it before any socket sees the message.
Bytes icmp(std::uint8_t type, std::uint8_t code, std::uint32_t rest, const Bytes& body) {
    // The rest-of-header goes in high byte first: an MTU of 1400 (0x578) becomes 0, 0, 5, 0x78.
    // readByPingSocket puts the same four bytes together again.
    Bytes m{type,
            code,
            0,
            0,
            std::uint8_t(rest >> 24),
            std::uint8_t(rest >> 16),
            std::uint8_t(rest >> 8),
            std::uint8_t(rest)};
    m = m + body;
    // The sum has to be taken while the checksum bytes are still zero and after the body is
    // appended; only then does it fit the finished message.
    const auto sum = internetChecksum(m);
    m[2] = std::uint8_t(sum >> 8);
    m[3] = std::uint8_t(sum);
    return m;
}

Bytes echo(std::uint8_t type, std::uint16_t id, std::uint16_t seq, std::size_t size = 4) {
    // Identifier and sequence share the rest-of-header: 0xbeef and 7 give 0xbeef0007, sent as be
    // ef 00 07. The cast comes before the shift because a 16-bit value would otherwise be promoted
    // to signed int. Both families use this layout, so only the type tells them apart.
    return icmp(type, 0, std::uint32_t(id) << 16 | seq, Bytes(size, 'a'));
}

Bytes addressBytes(const IpAddress& a) {
    // An IPv4 address sits in the first four bytes of the array; copying more would push the
    // fields behind it in a header out of place.
    return Bytes(a.bytes.begin(), a.bytes.begin() + (a.family == core::IpFamily::V6 ? 16 : 4));
}

// An IPv4 header for payloadSize bytes of protocol, with optionWords 4-byte words of (no-op)
// options.
Bytes ipv4Header(const IpAddress& from, const IpAddress& to, std::size_t payloadSize,
                 int optionWords = 0, std::uint8_t protocol = 1) {
    // Two option words, for example, give a header of 28 bytes.
    const std::size_t header = 20 + 4 * optionWords;
    // Filling with 1 first and then zeroing the fixed 20 bytes leaves just the option area as 1,
    // the no-op option. The identification, fragment and header checksum fields stay zero.
    Bytes h(header, 1);
    std::fill_n(h.begin(), 20, 0);
    // Version 4 in the high half, header length in 4-byte words in the low half: 0x45 without
    // options, 0x47 with two words of them. A reader must use this length to find the payload.
    h[0] = std::uint8_t(0x40 | header / 4);
    // The total length covers header and payload. RawSocketChecksTheHeadersItIsHandedUp raises it
    // by one to claim more than arrived.
    h[2] = std::uint8_t((header + payloadSize) >> 8);
    h[3] = std::uint8_t(header + payloadSize);
    h[8] = 64;
    h[9] = protocol;
    std::ranges::copy(addressBytes(from), h.begin() + 12);
    std::ranges::copy(addressBytes(to), h.begin() + 16);
    return h;
}

// The packet an error quotes, in its parts: where it went, the protocol after its IP header
// and options or extension headers, those headers, and what follows them.
struct Quoted {
    // The destination and protocol repeat what the header bytes already say, so that
    // readByPingSocket can play the kernel without parsing headers.
    IpAddress destination;
    std::uint8_t protocol = 1;
    // Kept apart from the message because the two readers differ here: the raw socket gets headers
    // and message joined, the error queue only the message.
    Bytes headers;
    Bytes message;
};

// The keys and quotes further down are built from these at start-up, in order of definition, so
// the addresses must stay above them.
const IpAddress kTarget4 = ip("10.0.4.2");
const IpAddress kRouter4 = ip("10.0.1.2");
const IpAddress kClient4 = ip("10.0.0.1");
const IpAddress kTarget6 = ip("2001:db8:7::2");
const IpAddress kRouter6 = ip("2001:db8:2::2");
const IpAddress kClient6 = ip("2001:db8:1::1");
// Only destination, identifier and sequence are given; the method keeps its default, which
// protocolOf treats as an ICMP echo probe.
const ProbeKey kKey4{kTarget4, 0xbeef, 7};
const ProbeKey kKey6{kTarget6, 0xbeef, 7};

// The quoted packet runs from the client to the given destination. Its total length counts just
// the message passed in, so an 8-byte quote says 28, not the size of the full request.
Quoted quote4(const IpAddress& to, const Bytes& message, int optionWords = 0,
              std::uint8_t protocol = 1) {
    return {to, protocol, ipv4Header(kClient4, to, message.size(), optionWords, protocol), message};
}

// An IPv6 extension header's bytes after its next-header byte: 8 in all.
const Bytes kHopByHop{0, 1, 4, 0, 0, 0, 0};  // length 0, PadN of 4
// Seven bytes, since quote6 puts the next-header byte in front. A length field of 0 means 8 bytes
// in total, as the field counts the 8-byte units after the first.
const Bytes kRouting{0, 0, 0, 0, 0, 0, 0};   // length 0, type 0, no segments left
// The offset fills the upper 13 bits and the lowest bit says that more fragments follow: offset 0
// gives 00 01, offset 181 gives 1449, or 05 a9. The last four bytes are the fragment
// identification.
Bytes fragmentBody(std::uint16_t offset) {   // in 8-byte units, more fragments follow
    const auto field = std::uint16_t(offset << 3 | 1);
    return {0, std::uint8_t(field >> 8), std::uint8_t(field), 0, 0, 0, 42};
}
// One link of an IPv6 header chain. The kind is the number by which the header before it announces
// this one: 0 hop-by-hop, 43 routing, 44 fragment, 60 destination options.
struct Extension {
    std::uint8_t kind;
    Bytes body;
};

// An IPv6 packet to to: its fixed header, the extension headers in order, then protocol.
Quoted quote6(const IpAddress& to, const Bytes& message, const std::vector<Extension>& chain = {},
              std::uint8_t protocol = 58) {
    Bytes extensions;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Each header names its successor and the last names the protocol. For the chain 60, 43
        // the fixed header says 60, the first extension 43 and the second 58.
        const std::uint8_t next = i + 1 < chain.size() ? chain[i + 1].kind : protocol;
        extensions = extensions + Bytes{next} + chain[i].body;
    }
    // Unlike IPv4's total length, the IPv6 payload length leaves out the fixed 40 bytes but counts
    // the extension headers.
    const std::size_t payload = extensions.size() + message.size();
    Bytes h{0x60,
            0,
            0,
            0,
            std::uint8_t(payload >> 8),
            std::uint8_t(payload),
            chain.empty() ? protocol : chain[0].kind,
            64};
    // The addresses complete the fixed header at 40 bytes, so the first extension starts at index
    // 40 and its length byte is at 41, which a later test relies on.
    h = h + addressBytes(kClient6) + addressBytes(to) + extensions;
    return {to, protocol, h, message};
}

// A received message: the whole ICMP message, and for an error what it quotes.
struct Message {
    // For an error this already contains the quoted packet; the separate copy beside it serves
    // only the error-queue reading.
    Bytes icmp;
    std::optional<Quoted> quoted;
};
// Builds both views from one quote, so the raw bytes and the parts given to the error queue cannot
// drift apart.
Message error(std::uint8_t type, std::uint8_t code, std::uint32_t rest, const Quoted& q) {
    return {icmp(type, code, rest, q.headers + q.message), q};
}
// The missing quote is what makes readByPingSocket treat the message as an ordinary datagram, even
// when it is too short to be a valid one.
Message plain(const Bytes& icmpMessage) { return {icmpMessage, std::nullopt}; }

// One case for both readers. The from address is the sender of the ICMP message, which for an
// error is often a router and not the quoted destination; an empty expected means the message must
// not be taken as an answer.
struct Row {
    const char* name;
    Message message;
    IpAddress from;
    std::optional<Answer> expected;
};

// As a raw socket hands it up: over IPv4 behind the IP header, over IPv6 the message alone.
std::optional<Answer> readByRawSocket(const Row& row, const ProbeKey& key) {
    if (key.destination.family == core::IpFamily::V6)
        return matchMessage(row.message.icmp, row.from, key);
    // The outer header is built without options and with protocol 1, so rawIpv4Message should
    // accept it in every row; what differs between rows is decided in matchMessage.
    const Bytes datagram =
        ipv4Header(row.from, kClient4, row.message.icmp.size()) + row.message.icmp;
    const auto icmpMessage = rawIpv4Message(datagram);
    return icmpMessage ? matchMessage(*icmpMessage, row.from, key) : std::nullopt;
}

// The IP protocol number that the probe's own packet carries. UDP and TCP have the same number in
// both families, while ICMP is 1 over IPv4 and 58 over IPv6.
std::uint8_t protocolOf(const ProbeKey& key) {
    if (key.method == ProbeMethod::Udp) return kProtocolUdp;
    if (key.method == ProbeMethod::Tcp) return kProtocolTcp;
    return key.destination.family == core::IpFamily::V6 ? 58 : 1;
}

// As a ping or UDP socket's kernel hands it on: an error from the error queue with its
// information word (the MTU of a too-big error), where the quoted packet went and the quoted
// message past its headers; the kernel tells a socket only of errors about its own protocol.
// Anything else is a datagram.
std::optional<Answer> readByPingSocket(const Row& row, const ProbeKey& key) {
    const auto& m = row.message;
    if (!m.quoted) return matchMessage(m.icmp, row.from, key);
    // The queued error passed on below has no protocol field, so the matcher could not make this
    // check itself. Without it, the rows that quote our bytes under protocol 17 would look like
    // our own probe.
    if (m.quoted->protocol != protocolOf(key)) return std::nullopt;
    // Undoes the byte split in icmp(): 0, 0, 5, 0x78 becomes 1400 again. The word is passed for
    // every error, so a parameter problem arrives with its pointer 0x08000000 here, and its row
    // expects an MTU of 0 all the same.
    const std::uint32_t info = std::uint32_t(m.icmp[4]) << 24 | std::uint32_t(m.icmp[5]) << 16 |
                               std::uint32_t(m.icmp[6]) << 8 | m.icmp[7];
    // The sender of the error is not passed on: whether a queued error matches depends only on its
    // type, its code and what it quotes.
    return matchQueuedError({m.icmp[0], m.icmp[1], info, m.quoted->destination, m.quoted->message},
                            key);
}

// Holds both readings to the same expected value instead of comparing them with each other, so a
// mistake they share still fails. EXPECT lets the remaining rows run, and the row's name tells
// which one broke.
void expectAlikeOnBothSockets(const std::vector<Row>& rows, const ProbeKey& key) {
    for (const Row& row : rows) {
        EXPECT_EQ(readByRawSocket(row, key), row.expected) << row.name << ", raw socket";
        EXPECT_EQ(readByPingSocket(row, key), row.expected) << row.name << ", ping socket";
    }
}

// The MTU defaults to 0, so every row that names none also checks that no stray rest-of-header
// value ends up in the answer.
Answer answer(AnswerKind kind, std::uint8_t type, std::uint8_t code, std::uint32_t mtu = 0) {
    return {kind, type, code, mtu};
}

// 8 bytes of header and 32 of data. The checksum covers all 40, so in a quote cut to 8 bytes it no
// longer fits what is left and cannot be used to check the quote.
const Bytes kOurRequest4 = echo(kEchoRequest, 0xbeef, 7, 32);
// RFC 792: the IP header and the first 8 bytes of the datagram.
const Quoted kOurs4 = quote4(kTarget4, first(kOurRequest4, 8));

// Most refused rows change one thing in a message that would otherwise match, such as identifier
// 0xbeee for 0xbeef or sequence 6 for 7, so a failure points at the check that went missing.
TEST(MatchAnswer, Ipv4RowsAreReadAlikeByRawAndPingSockets) {
    using K = AnswerKind;
    // An echo reply must come from the probed address, but an error may come from anywhere: it is
    // tied to the probe by its quote, which needs the right destination, protocol, request type,
    // identifier and sequence. Seven quoted bytes are refused because half of the sequence number
    // is missing. An MTU of 0 still counts as too big, with the 0 handed on.
    const std::vector<Row> rows = {
        {"echo reply", plain(echo(kEchoReply, 0xbeef, 7)), kTarget4,
         answer(K::EchoReply, kEchoReply, 0)},
        {"another program's identifier", plain(echo(kEchoReply, 0xbeee, 7)), kTarget4,
         std::nullopt},
        {"late reply to the previous probe", plain(echo(kEchoReply, 0xbeef, 6)), kTarget4,
         std::nullopt},
        {"reply from another host", plain(echo(kEchoReply, 0xbeef, 7)), kRouter4, std::nullopt},
        {"an echo request (our own, on loopback)", plain(echo(kEchoRequest, 0xbeef, 7)), kTarget4,
         std::nullopt},
        {"time exceeded", error(kTimeExceeded, 0, 0, kOurs4), kRouter4,
         answer(K::TimeExceeded, kTimeExceeded, 0)},
        {"time exceeded from the target's own address", error(kTimeExceeded, 0, 0, kOurs4),
         kTarget4, answer(K::TimeExceeded, kTimeExceeded, 0)},
        {"host unreachable", error(kDestinationUnreachable, 1, 0, kOurs4), kRouter4,
         answer(K::Unreachable, kDestinationUnreachable, 1)},
        {"port unreachable", error(kDestinationUnreachable, 3, 0, kOurs4), kRouter4,
         answer(K::PortUnreachable, kDestinationUnreachable, 3)},
        {"fragmentation needed, with the next link's MTU",
         error(kDestinationUnreachable, kFragmentationNeeded, 1400, kOurs4), kRouter4,
         answer(K::PacketTooBig, kDestinationUnreachable, kFragmentationNeeded, 1400)},
        {"fragmentation needed from a router older than RFC 1191",
         error(kDestinationUnreachable, kFragmentationNeeded, 0, kOurs4), kRouter4,
         answer(K::PacketTooBig, kDestinationUnreachable, kFragmentationNeeded, 0)},
        // The pointer to the field at fault is no MTU.
        {"parameter problem", error(kParameterProblem, 0, 0x08000000, kOurs4), kRouter4,
         answer(K::ParameterProblem, kParameterProblem, 0)},
        {"quote with IP options",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, first(kOurRequest4, 8), 2)), kRouter4,
         answer(K::TimeExceeded, kTimeExceeded, 0)},
        {"whole request quoted", error(kTimeExceeded, 0, 0, quote4(kTarget4, kOurRequest4)),
         kRouter4, answer(K::TimeExceeded, kTimeExceeded, 0)},
        {"quote shorter than the ICMP header",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, first(kOurRequest4, 7))), kRouter4,
         std::nullopt},
        {"quote of the previous probe",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, echo(kEchoRequest, 0xbeef, 6))), kRouter4,
         std::nullopt},
        {"quote of another program's probe",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, echo(kEchoRequest, 0x1234, 7))), kRouter4,
         std::nullopt},
        {"quote of a request to another destination",
         error(kTimeExceeded, 0, 0, quote4(kRouter4, first(kOurRequest4, 8))), kRouter4,
         std::nullopt},
        {"quote of a UDP datagram",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, first(kOurRequest4, 8), 0, 17)), kRouter4,
         std::nullopt},
        {"quote of an echo reply",
         error(kTimeExceeded, 0, 0, quote4(kTarget4, echo(kEchoReply, 0xbeef, 7))), kRouter4,
         std::nullopt},
        // A redirect only advises a better route: the request itself went on.
        {"redirect", error(5, 1, 0x0a000102, kOurs4), kRouter4, std::nullopt},
        {"source quench, which hosts ignore (RFC 6633)", error(4, 0, 0, kOurs4), kRouter4,
         std::nullopt},
        {"shorter than a header", plain(Bytes{0, 0, 0, 0, 0xbe, 0xef, 0}), kTarget4, std::nullopt},
    };
    expectAlikeOnBothSockets(rows, kKey4);
}

// The same identifier and sequence as in the IPv4 request; the message type is what sets it apart.
// The quote built from it below keeps all 40 bytes, not just the first 8.
const Bytes kOurRequest6 = echo(kIcmp6EchoRequest, 0xbeef, 7, 32);
// RFC 4443: as much of the packet as fits.
const Quoted kOurs6 = quote6(kTarget6, kOurRequest6);

// Repeats the IPv4 cases with ICMPv6 numbers and adds the quotes whose extension headers must be
// walked to reach the request.
TEST(MatchAnswer, Ipv6RowsAreReadAlikeByRawAndPingSockets) {
    using K = AnswerKind;
    // Numbers do not carry over between families: code 3 is the port in IPv4 but the address here,
    // where the port is 4, and type 11 must match nothing. Too big is a type of its own with code
    // 0. The fragment row has offset 0, so the request's header directly follows the fragment
    // header and can be matched.
    const std::vector<Row> rows = {
        {"echo reply", plain(echo(kIcmp6EchoReply, 0xbeef, 7)), kTarget6,
         answer(K::EchoReply, kIcmp6EchoReply, 0)},
        {"another program's identifier", plain(echo(kIcmp6EchoReply, 0xbeee, 7)), kTarget6,
         std::nullopt},
        {"late reply to the previous probe", plain(echo(kIcmp6EchoReply, 0xbeef, 6)), kTarget6,
         std::nullopt},
        {"reply from another host", plain(echo(kIcmp6EchoReply, 0xbeef, 7)), kRouter6,
         std::nullopt},
        {"an echo request (our own, on loopback)", plain(echo(kIcmp6EchoRequest, 0xbeef, 7)),
         kTarget6, std::nullopt},
        {"time exceeded", error(kIcmp6TimeExceeded, 0, 0, kOurs6), kRouter6,
         answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"time exceeded from the target's own address", error(kIcmp6TimeExceeded, 0, 0, kOurs6),
         kTarget6, answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"no route", error(kIcmp6DestinationUnreachable, 0, 0, kOurs6), kRouter6,
         answer(K::Unreachable, kIcmp6DestinationUnreachable, 0)},
        {"address unreachable", error(kIcmp6DestinationUnreachable, 3, 0, kOurs6), kRouter6,
         answer(K::Unreachable, kIcmp6DestinationUnreachable, 3)},
        {"port unreachable", error(kIcmp6DestinationUnreachable, 4, 0, kOurs6), kRouter6,
         answer(K::PortUnreachable, kIcmp6DestinationUnreachable, 4)},
        {"packet too big", error(kIcmp6PacketTooBig, 0, 1280, kOurs6), kRouter6,
         answer(K::PacketTooBig, kIcmp6PacketTooBig, 0, 1280)},
        {"parameter problem", error(kIcmp6ParameterProblem, 1, 40, kOurs6), kRouter6,
         answer(K::ParameterProblem, kIcmp6ParameterProblem, 1)},
        {"quote cut after our ICMPv6 header",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, first(kOurRequest6, 8))), kRouter6,
         answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"quote cut inside our ICMPv6 header",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, first(kOurRequest6, 7))), kRouter6,
         std::nullopt},
        {"quote behind a hop-by-hop header",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, kOurRequest6, {{0, kHopByHop}})),
         kRouter6, answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"quote behind destination options and routing headers",
         error(kIcmp6TimeExceeded, 0, 0,
               quote6(kTarget6, kOurRequest6, {{60, kHopByHop}, {43, kRouting}})),
         kRouter6, answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"first fragment of a large request",
         error(kIcmp6TimeExceeded, 0, 0,
               quote6(kTarget6, echo(kIcmp6EchoRequest, 0xbeef, 7, 1400), {{44, fragmentBody(0)}})),
         kRouter6, answer(K::TimeExceeded, kIcmp6TimeExceeded, 0)},
        {"quote of the previous probe",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, echo(kIcmp6EchoRequest, 0xbeef, 6))),
         kRouter6, std::nullopt},
        {"quote of another program's probe",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, echo(kIcmp6EchoRequest, 0x1234, 7))),
         kRouter6, std::nullopt},
        {"quote of a request to another destination",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kRouter6, kOurRequest6)), kRouter6, std::nullopt},
        {"quote of a UDP datagram",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, kOurRequest6, {}, 17)), kRouter6,
         std::nullopt},
        {"quote of an echo reply",
         error(kIcmp6TimeExceeded, 0, 0, quote6(kTarget6, echo(kIcmp6EchoReply, 0xbeef, 7))),
         kRouter6, std::nullopt},
        {"redirect, an informational message", error(137, 0, 0, kOurs6), kRouter6, std::nullopt},
        {"an error type no row names", error(100, 0, 0, kOurs6), kRouter6, std::nullopt},
        {"ICMP's number of time exceeded, which ICMPv6 gives no meaning", error(11, 0, 0, kOurs6),
         kRouter6, std::nullopt},
        {"shorter than a header", plain(Bytes{kIcmp6EchoReply, 0, 0, 0, 0xbe, 0xef, 0}), kTarget6,
         std::nullopt},
    };
    expectAlikeOnBothSockets(rows, kKey6);
}

// A UDP or TCP probe's flow: from port 40000 to port 33434.
constexpr std::uint16_t kOurPort = 40000;
// Differs from our port, so a matcher that swapped source and destination would fail the rows that
// should match.
constexpr std::uint16_t kTheirPort = 33434;
constexpr std::uint16_t kOurData = 0x5a5a;  // a UDP probe's first two bytes
// All four bytes differ, so reading them in the wrong order cannot give the same number by chance.
constexpr std::uint32_t kOurSequence = 0x89abcdef;

// One key shape serves both methods: the UDP rows are told apart by kOurData and the TCP rows by
// kOurSequence, while the field the method does not use is filled in as well.
ProbeKey transportKey(const IpAddress& destination, ProbeMethod method) {
    return {destination, kOurPort, kOurData, method, kTheirPort, kOurSequence};
}

// Network byte order: port 40000 is 0x9c40 and becomes 9c 40.
Bytes big16(std::uint16_t value) { return {std::uint8_t(value >> 8), std::uint8_t(value)}; }
Bytes big32(std::uint32_t value) {
    return big16(std::uint16_t(value >> 16)) + big16(std::uint16_t(value));
}

// A TCP header of offsetWords 4-byte words (5: no options).
Bytes tcp(std::uint16_t from, std::uint16_t to, std::uint32_t sequence, std::uint32_t ack,
          std::uint8_t flags, int offsetWords = 5) {
    // The fixed part is 20 bytes whatever offsetWords says, with the checksum and urgent pointer
    // left at zero. The offset sits in the upper half of its byte, so 6 words give 0x60.
    Bytes h = big16(from) + big16(to) + big32(sequence) + big32(ack) +
              Bytes{std::uint8_t(offsetWords << 4), flags} + big16(64240) + Bytes{0, 0, 0, 0};
    // Options are filled with 1, TCP's no-op. Clamping at 0 lets a test pass 4 words: the header
    // then claims 16 bytes while 20 are there.
    return h + Bytes(4 * std::size_t(std::max(offsetWords - 5, 0)), 1);
}

// Each family's ICMP errors, as the rows below need them.
struct ErrorTypes {
    // The two codes belong to the unreachable type and differ by family, 1 and 3 in IPv4 against 3
    // and 4 in IPv6, so the shared rows must take them from here.
    std::uint8_t timeExceeded, unreachable, hostCode, portCode;
};
const ErrorTypes kErrors4{kTimeExceeded, kDestinationUnreachable, 1, kPortUnreachable};
const ErrorTypes kErrors6{kIcmp6TimeExceeded, kIcmp6DestinationUnreachable, 3,
                          kIcmp6PortUnreachable};
// Returns a reference to one of the constants above, so the tests may keep it without a copy.
const ErrorTypes& errorsOf(const IpAddress& a) {
    return a.family == core::IpFamily::V6 ? kErrors6 : kErrors4;
}

// Quotes without options or extension headers, so in both families the message directly follows
// the fixed header.
Quoted quoteOfFamily(const IpAddress& to, const Bytes& message, std::uint8_t protocol) {
    return to.family == core::IpFamily::V6 ? quote6(to, message, {}, protocol)
                                           : quote4(to, message, 0, protocol);
}

TEST(MatchAnswer, TcpRowsOfBothFamiliesAreReadAlikeByRawSocketAndErrorQueue) {
    using K = AnswerKind;
    // Six words make a 24-byte SYN with one word of options; an 8-byte quote of it still holds
    // both ports and the whole sequence number.
    const Bytes probe = tcp(kOurPort, kTheirPort, kOurSequence, 0, kTcpSyn, 6);
    for (const IpAddress& target : {kTarget4, kTarget6}) {
        SCOPED_TRACE(core::ipText(target));
        const ErrorTypes& e = errorsOf(target);
        const bool v6 = target.family == core::IpFamily::V6;
        const IpAddress& router = v6 ? kRouter6 : kRouter4;
        const IpAddress elsewhere = v6 ? ip("2001:db8:9::9") : ip("10.9.9.9");
        // A default-constructed address stands for the loop's target. The cut to 8 bytes needs a
        // message at least that long, which is why the row with 7 bytes calls quoteOfFamily
        // itself.
        const auto quoting = [&](const Bytes& message, const IpAddress& to = {}) {
            return quoteOfFamily(to == IpAddress{} ? target : to, first(message, 8), kProtocolTcp);
        };
        const Quoted ours = quoting(probe);
        // Ports and sequence number identify a SYN, so a quote with another destination address is
        // still accepted, whereas the echo rows refuse one. The previous SYN differs only by a
        // sequence number one lower.
        const std::vector<Row> rows = {
            {"time exceeded", error(e.timeExceeded, 0, 0, ours), router,
             answer(K::TimeExceeded, e.timeExceeded, 0)},
            {"the destination's port unreachable", error(e.unreachable, e.portCode, 0, ours),
             target, answer(K::PortUnreachable, e.unreachable, e.portCode)},
            {"host unreachable", error(e.unreachable, e.hostCode, 0, ours), router,
             answer(K::Unreachable, e.unreachable, e.hostCode)},
            {"the whole SYN quoted",
             error(e.timeExceeded, 0, 0, quoteOfFamily(target, probe, kProtocolTcp)), router,
             answer(K::TimeExceeded, e.timeExceeded, 0)},
            // A NAT in front of the destination that did not put the quote back as it was sent.
            {"quote of our SYN sent on to another address",
             error(e.unreachable, e.portCode, 0, quoting(probe, elsewhere)), elsewhere,
             answer(K::PortUnreachable, e.unreachable, e.portCode)},
            {"quote from another source port",
             error(e.timeExceeded, 0, 0, quoting(tcp(41000, kTheirPort, kOurSequence, 0, kTcpSyn))),
             router, std::nullopt},
            {"quote to another destination port",
             error(e.timeExceeded, 0, 0, quoting(tcp(kOurPort, 80, kOurSequence, 0, kTcpSyn))),
             router, std::nullopt},
            {"quote of the previous SYN",
             error(e.timeExceeded, 0, 0,
                   quoting(tcp(kOurPort, kTheirPort, kOurSequence - 1, 0, kTcpSyn))),
             router, std::nullopt},
            {"quote cut inside the sequence number",
             error(e.timeExceeded, 0, 0, quoteOfFamily(target, first(probe, 7), kProtocolTcp)),
             router, std::nullopt},
            {"the same bytes quoted as UDP",
             error(e.timeExceeded, 0, 0, quoteOfFamily(target, first(probe, 8), kProtocolUdp)),
             router, std::nullopt},
            // Our ports and sequence number where an echo's identifier and sequence would be.
            {"an echo reply, which answers no SYN",
             plain(echo(v6 ? kIcmp6EchoReply : kEchoReply, kOurPort, kTheirPort)), target,
             std::nullopt},
        };
        // An ICMP error about a SYN goes through matchMessage or matchQueuedError just as for an
        // echo probe; the segments that answer a SYN directly are tested under MatchSegment.
        expectAlikeOnBothSockets(rows, transportKey(target, ProbeMethod::Tcp));
    }
}

// A UDP socket's error queue: the error, and the probe's data behind the UDP header as far as
// the node quoted it. The kernel found the socket by the quoted ports, so they are ours.
TEST(MatchQueuedError, UdpRowsOfBothFamiliesAreToldApartByTheirData) {
    using K = AnswerKind;
    // Two bytes that mark the probe and 30 of filler, 32 in all.
    const Bytes data = big16(kOurData) + Bytes(30, 'a');
    // 0x5a59 shares its first byte with 0x5a5a, so the difference only shows in the second byte.
    // The one-byte row for another probe therefore uses 0x11.
    const Bytes previous = big16(kOurData - 1) + Bytes(30, 'a');
    for (const IpAddress& target : {kTarget4, kTarget6}) {
        SCOPED_TRACE(core::ipText(target));
        const ErrorTypes& e = errorsOf(target);
        // The data is compared only as far as it was quoted: two bytes decide fully, one byte can
        // still rule a probe out, and none leaves the error accepted.
        const struct {
            const char* name;
            std::uint8_t type, code;
            Bytes quoted;
            std::optional<Answer> expected;
        } rows[] = {
            {"time exceeded", e.timeExceeded, 0, data, answer(K::TimeExceeded, e.timeExceeded, 0)},
            {"the destination's port unreachable", e.unreachable, e.portCode, data,
             answer(K::PortUnreachable, e.unreachable, e.portCode)},
            {"host unreachable", e.unreachable, e.hostCode, data,
             answer(K::Unreachable, e.unreachable, e.hostCode)},
            {"the previous probe's data", e.timeExceeded, 0, previous, std::nullopt},
            {"one byte of our data", e.timeExceeded, 0, first(data, 1),
             answer(K::TimeExceeded, e.timeExceeded, 0)},
            {"one byte of another probe's", e.timeExceeded, 0, Bytes{0x11}, std::nullopt},
            // Only the UDP header quoted: nothing tells the trace's probes apart.
            {"no data quoted", e.timeExceeded, 0, Bytes{},
             answer(K::TimeExceeded, e.timeExceeded, 0)},
            {"a redirect", std::uint8_t(target.family == core::IpFamily::V6 ? 137 : 5), 0, data,
             std::nullopt},
        };
        // The destination port and the sequence number in this key play no part in the rows, as
        // the queued error holds only the data behind the UDP header.
        const ProbeKey key = transportKey(target, ProbeMethod::Udp);
        for (const auto& row : rows) {
            EXPECT_EQ(matchQueuedError({row.type, row.code, 0, target, row.quoted}, key),
                      row.expected)
                << row.name;
        }
        // A raw socket's copy of the same error is not read for UDP.
        const Bytes header = big16(kOurPort) + big16(kTheirPort) + big16(40) + big16(0);
        // The quote carries our ports and our data in full, so nothing in the quoted probe itself
        // gives a reason to refuse it. Calling quoteOfFamily with the whole datagram keeps the
        // lengths in the quoted IP header right.
        EXPECT_FALSE(matchMessage(
            icmp(e.timeExceeded, 0, 0,
                 quoteOfFamily(target, header + data, kProtocolUdp).headers + header + data),
            kRouter4, key));
    }
}

TEST(MatchSegment, TakesTheSynAckOrResetThatAcknowledgesOurSyn) {
    using K = AnswerKind;
    // A SYN takes up one sequence number, so the peer acknowledges 0x89abcdf0 for our 0x89abcdef.
    // An acknowledgment equal to kOurSequence belongs to the SYN numbered one lower.
    constexpr std::uint32_t next = kOurSequence + 1;
    constexpr std::uint8_t synAck = kTcpSyn | kTcpAck;
    constexpr std::uint8_t resetAck = kTcpReset | kTcpAck;
    // The rows are written from the peer's side, so its port comes first. Ten offset words mean 40
    // bytes: complete in the row with options, but cut to 36 in the row that must fail. The bare
    // RST has the right number in its sequence field, where it acknowledges nothing.
    const struct {
        const char* name;
        Bytes segment;
        std::optional<AnswerKind> expected;
    } rows[] = {
        {"SYN-ACK", tcp(kTheirPort, kOurPort, 7, next, synAck), K::SynAck},
        {"SYN-ACK with options", tcp(kTheirPort, kOurPort, 7, next, synAck, 10), K::SynAck},
        {"RST-ACK", tcp(kTheirPort, kOurPort, 0, next, resetAck), K::Reset},
        {"RST without ACK, which names no SYN", tcp(kTheirPort, kOurPort, next, 0, kTcpReset),
         std::nullopt},
        {"SYN-ACK to the previous probe", tcp(kTheirPort, kOurPort, 7, kOurSequence, synAck),
         std::nullopt},
        {"SYN-ACK from another port", tcp(80, kOurPort, 7, next, synAck), std::nullopt},
        {"SYN-ACK to another port", tcp(kTheirPort, 41000, 7, next, synAck), std::nullopt},
        {"a bare ACK", tcp(kTheirPort, kOurPort, 7, next, kTcpAck), std::nullopt},
        {"our own SYN, on loopback", tcp(kOurPort, kTheirPort, kOurSequence, 0, kTcpSyn),
         std::nullopt},
        {"header shorter than 20 bytes", first(tcp(kTheirPort, kOurPort, 7, next, synAck), 19),
         std::nullopt},
        {"data offset past what came", first(tcp(kTheirPort, kOurPort, 7, next, synAck, 10), 36),
         std::nullopt},
        {"data offset below 5 words", tcp(kTheirPort, kOurPort, 7, next, synAck, 4), std::nullopt},
    };
    for (const IpAddress& target : {kTarget4, kTarget6}) {
        const ProbeKey key = transportKey(target, ProbeMethod::Tcp);
        const bool v6 = target.family == core::IpFamily::V6;
        for (const auto& row : rows) {
            // A TCP segment has no ICMP type or code, so both are expected to be 0 along with the
            // MTU.
            const std::optional<Answer> expected =
                row.expected ? std::optional(answer(*row.expected, 0, 0)) : std::nullopt;
            // An IPv4 raw socket hands the segment up behind the IP header.
            const Bytes datagram =
                v6 ? Bytes{}
                   : ipv4Header(target, kClient4, row.segment.size(), 0, kProtocolTcp) +
                         row.segment;
            // The segment is a view of bytes owned by the row or by datagram, so datagram has to
            // be a named variable that lives until the match is done.
            const auto segment = v6 ? std::optional<std::span<const std::uint8_t>>(row.segment)
                                    : rawIpv4Segment(datagram);
            const auto got = segment ? matchSegment(*segment, key) : std::nullopt;
            EXPECT_EQ(got, expected) << row.name << ", " << ipText(target);
        }
        // The same segment that is a SYN-ACK in the first row; only the method in the key differs.
        EXPECT_FALSE(matchSegment(tcp(kTheirPort, kOurPort, 7, kOurSequence + 1, synAck),
                                  transportKey(target, ProbeMethod::Udp)))
            << "a UDP probe's key";
    }
}

// What only a raw socket sees: the IP header of the answer and of its quote, which a ping
// socket's kernel has read and checked itself.
TEST(MatchAnswer, RawSocketChecksTheHeadersItIsHandedUp) {
    const Bytes reply = echo(kEchoReply, 0xbeef, 7);
    // A 20-byte header and a 12-byte reply, 32 bytes in all. Each broken copy below changes one
    // byte of this datagram.
    const Bytes answered = ipv4Header(kTarget4, kClient4, reply.size()) + reply;
    Bytes badChecksum = answered;
    // The ICMP message starts at 20 and its data at 28. Flipping one bit there leaves all header
    // fields right, so only the checksum can give it away.
    badChecksum[28] ^= 1;  // a byte of its data
    Bytes longerThanReceived = answered;
    // The low byte of the total length goes from 32 to 33, one more than the datagram holds.
    longerThanReceived[3] += 1;
    Bytes notIpv4 = answered;
    // Changes the version to 6 but keeps the header length of 5 words, so the refusal must come
    // from the version.
    notIpv4[0] = 0x65;
    Bytes notIcmp = answered;
    notIcmp[9] = 17;
    for (const auto& [name, datagram] : {std::pair{"bad checksum", badChecksum},
                                         {"total length beyond what arrived", longerThanReceived},
                                         {"not IPv4", notIpv4},
                                         {"not ICMP", notIcmp}}) {
        EXPECT_FALSE(rawIpv4Message(datagram)) << name;
    }
    // Three option words put the reply at byte 32. A reader that assumed 20 bytes would take the
    // options for the ICMP header.
    const Bytes withOptions = ipv4Header(kTarget4, kClient4, reply.size(), 3) + reply;
    const auto behindOptions = rawIpv4Message(withOptions);
    // ASSERT and not EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(behindOptions);
    EXPECT_EQ(Bytes(behindOptions->begin(), behindOptions->end()), reply);

    Bytes quoteNotIpv4 = kOurs4.headers + kOurs4.message;
    // The outer ICMP message keeps a right checksum, since icmp() computes it after this change;
    // the fault lies only in the quoted version.
    quoteNotIpv4[0] = 0x65;
    EXPECT_FALSE(matchMessage(icmp(kTimeExceeded, 0, 0, quoteNotIpv4), kRouter4, kKey4));
    Bytes quoteNotIpv6 = kOurs6.headers + kOurs6.message;
    // The counterpart for IPv6: a quote that calls itself version 4 must not be read with the IPv6
    // layout.
    quoteNotIpv6[0] = 0x45;
    EXPECT_FALSE(matchMessage(icmp(kIcmp6TimeExceeded, 0, 0, quoteNotIpv6), kRouter6, kKey6));
    // A later fragment holds no ICMPv6 header, whatever its bytes look like.
    const Quoted later = quote6(kTarget6, kOurRequest6, {{44, fragmentBody(181)}});
    // Offset 181 means the data starts at byte 1448 of the original payload. The bytes are a
    // perfect copy of our request on purpose, so the fragment offset alone must cause the refusal.
    EXPECT_FALSE(matchMessage(icmp(kIcmp6TimeExceeded, 0, 0, later.headers + later.message),
                              kRouter6, kKey6));
    // A hop-by-hop header that claims more than was quoted.
    Quoted runsPast = quote6(kTarget6, first(kOurRequest6, 8), {{0, kHopByHop}});
    // Index 41 is the length byte of the hop-by-hop header. Raising it to 1 makes the header 16
    // bytes long, which swallows the 8 bytes of our ICMPv6 header and leaves nothing to match.
    runsPast.headers[41] = 1;
    EXPECT_FALSE(matchMessage(icmp(kIcmp6TimeExceeded, 0, 0, runsPast.headers + runsPast.message),
                              kRouter6, kKey6));
}

TEST(MatchAnswer, RawSocketRefusesEveryTruncation) {
    // 40 bytes of data make a 48-byte message. Every byte counts here, as the IPv4 total length
    // has to fit what arrived.
    const Bytes reply4 = echo(kEchoReply, 0xbeef, 7, 40);
    const Bytes error4 = icmp(kTimeExceeded, 0, 0, kOurs4.headers + kOurs4.message);
    const struct {
        Bytes whole;
        // References are enough, as they are bound to the constants at the top of the file, which
        // outlive the table.
        const IpAddress& from;
        const ProbeKey& key;
        // May be less than the whole: the last case is 88 bytes long but needs 56, because a quote
        // cut after our ICMPv6 header still matches.
        std::size_t needed;  // the bytes that must all be there
    } cases[] = {
        {ipv4Header(kTarget4, kClient4, reply4.size()) + reply4, kTarget4, kKey4, 20 + 48},
        {ipv4Header(kRouter4, kClient4, error4.size()) + error4, kRouter4, kKey4, 20 + 8 + 28},
        {echo(kIcmp6EchoReply, 0xbeef, 7, 0), kTarget6, kKey6, 8},
        // Its own header, then our IPv6 header and our ICMPv6 header.
        {icmp(kIcmp6TimeExceeded, 0, 0, kOurs6.headers + kOurs6.message), kRouter6, kKey6,
         8 + 40 + 8},
    };
    for (const auto& c : cases) {
        // Follows the same path as readByRawSocket but takes the finished datagram, so that a cut
        // can also fall inside the outer IP header.
        const auto read = [&c](const Bytes& bytes) -> std::optional<Answer> {
            if (c.key.destination.family == core::IpFamily::V6)
                return matchMessage(bytes, c.from, c.key);
            const auto icmpMessage = rawIpv4Message(bytes);
            return icmpMessage ? matchMessage(*icmpMessage, c.from, c.key) : std::nullopt;
        };
        // The uncut message must match first; otherwise the refusals below would prove nothing.
        ASSERT_TRUE(read(c.whole));
        // Starts with empty input and stops one byte short of what is needed. Each cut is a vector
        // of exactly that length, so the reader must go by the size it is given and not by the
        // lengths in the headers.
        for (std::size_t length = 0; length < c.needed; ++length) {
            EXPECT_FALSE(read(first(c.whole, length))) << "cut at " << length;
        }
    }
}

}  // namespace
}  // namespace probe

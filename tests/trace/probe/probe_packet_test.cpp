// Unit tests of the helper's packet code: checksum, echo requests and matching answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dotted_address.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_protocol.h"

namespace probe {
namespace {

using Bytes = std::vector<std::uint8_t>;
using core::parseDotted;

// Builds ICMP messages and IPv4 datagrams byte by byte and feeds them to the checksum, the echo
// request builder and three matchers. The helpers nest: echo fills icmp, ipv4 wraps the result,
// and errorQuoting puts a cut copy of such a datagram inside a router's error. The matchers get
// the one key kKey, so a case is refused because its packet differs, not because the key does.
// matchRawPacket takes whole datagrams, while the two ping matchers take bare ICMP bytes with the
// addresses passed beside them.
std::uint32_t address(const char* text) { return parseDotted(text).value(); }

// These constants are set at run time in the order they are written, so the addresses must stay
// above kKey and kOurRequest, which are built from them.
const std::uint32_t kTarget = address("10.0.4.2");
const std::uint32_t kRouter = address("10.0.1.2");
const std::uint32_t kClient = address("10.0.0.1");
const ProbeKey kKey{0xbeef, 7, kTarget};

// The value is already in network order, so its bytes in memory are the bytes on the wire,
// whatever the byte order of the host. Shifting them out, as icmp does with rest, would reverse
// them on a little-endian machine.
Bytes bytesOf(std::uint32_t networkOrder) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&networkOrder);
    return Bytes(p, p + 4);
}

// An ICMP message: type, code, checksum, the 4 bytes of rest-of-header and the body.
Bytes icmp(std::uint8_t type, std::uint8_t code, std::uint32_t rest, const Bytes& body) {
    Bytes m{type,
            code,
            0,
            0,
            std::uint8_t(rest >> 24),
            std::uint8_t(rest >> 16),
            std::uint8_t(rest >> 8),
            std::uint8_t(rest)};
    m.insert(m.end(), body.begin(), body.end());
    // The sum is taken while bytes 2 and 3 are still zero and then stored high byte first. That
    // makes the checksum of the finished message 0. A body changed after this point no longer
    // matches.
    const auto sum = internetChecksum(m);
    m[2] = std::uint8_t(sum >> 8);
    m[3] = std::uint8_t(sum);
    return m;
}

Bytes echo(std::uint8_t type, std::uint16_t id, std::uint16_t seq, std::size_t size = 4) {
    // The identifier takes the upper half of rest and the sequence the lower: 0xbeef and 7 give
    // 0xbeef0007, sent as be ef 00 07.
    return icmp(type, 0, std::uint32_t(id) << 16 | seq, Bytes(size, 'a'));
}

// An IPv4 datagram around payload, with optionWords 4-byte words of (no-op) options.
Bytes ipv4(std::uint32_t from, std::uint32_t to, const Bytes& payload, int optionWords = 0,
           std::uint8_t protocol = 1) {
    // Without options this is 20 bytes, and 3 option words make it 32. Byte 0 holds the length in
    // 4-byte words beside the version, so these become 0x45 and 0x48. The header checksum in bytes
    // 10 and 11 stays zero, also in the datagrams that are expected to match.
    const std::size_t header = 20 + 4 * optionWords;
    Bytes d(header, 0);
    d[0] = std::uint8_t(0x40 | header / 4);
    d[2] = std::uint8_t((header + payload.size()) >> 8);
    d[3] = std::uint8_t(header + payload.size());
    d[8] = 64;
    d[9] = protocol;
    std::copy_n(bytesOf(from).begin(), 4, d.begin() + 12);
    std::copy_n(bytesOf(to).begin(), 4, d.begin() + 16);
    // Fills just the option area, since d holds no more than the header yet. The payload has to be
    // appended afterwards, or it would be overwritten too.
    std::fill(d.begin() + 20, d.end(), 1);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// A router's ICMP error quoting the request it dropped (header and first 8 bytes, as RFC 792).
Bytes errorQuoting(std::uint8_t type, std::uint8_t code, const Bytes& quotedDatagram,
                   std::size_t quoteBytes = 28) {
    // The default of 28 is a plain 20-byte header plus the 8-byte ICMP header. The minimum lets a
    // caller ask for more than there is: 1000 quotes all 60 bytes of kOurRequest.
    const Bytes quote(quotedDatagram.begin(),
                      quotedDatagram.begin() + std::min(quoteBytes, quotedDatagram.size()));
    return ipv4(kRouter, kClient, icmp(type, code, 0, quote));
}

const Bytes kOurRequest = ipv4(kClient, kTarget, echo(kEchoRequest, 0xbeef, 7, 32));

TEST(InternetChecksum, FoldsCarriesAndPadsOddLengths) {
    struct Case {
        Bytes bytes;
        std::uint16_t expected;
    };
    // An odd last byte counts as the high half of a word, so a lone 01 is summed as 0x0100 and
    // gives 0xfeff. Four ff bytes add up to 0x1fffe, whose carry folds back to 0xffff, and the
    // complement is 0. The cast in the last case is needed because ~ works on int and yields a
    // negative value, which the braces would reject as narrowing.
    const Case cases[] = {
        {{}, 0xffff},
        {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x220d},  // RFC 1071's example
        {{0x01}, 0xfeff},
        {{0xff, 0xff, 0xff, 0xff}, 0x0000},
        {{0x12, 0x34, 0x56}, static_cast<std::uint16_t>(~(0x1234 + 0x5600))},
    };
    for (const auto& c : cases) EXPECT_EQ(internetChecksum(c.bytes), c.expected);
}

TEST(EchoRequest, CarriesIdentifierSequenceAndLetterA) {
    // Size 1 makes the message odd in length, so the padding of the checksum is covered here too.
    // The two bytes of 0x0102 differ, which would show a swapped sequence.
    for (const std::size_t size : {0u, 1u, 32u, 65000u}) {
        const auto packet = buildEchoRequest(0xbeef, 0x0102, size);
        // Stops the test on a wrong size, because the lines below index the header and step 8
        // bytes into the packet.
        ASSERT_EQ(packet.size(), 8 + size);
        EXPECT_EQ(packet[0], kEchoRequest);
        EXPECT_EQ(packet[1], 0);
        EXPECT_EQ(Bytes(packet.begin() + 4, packet.begin() + 8), (Bytes{0xbe, 0xef, 0x01, 0x02}));
        EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
        // Summing a message together with its stored checksum gives 0 when that checksum is right.
        EXPECT_EQ(internetChecksum(packet), 0) << "size " << size;
    }
}

struct RawCase {
    const char* name;
    Bytes datagram;
    // Empty means the packet must be refused. Otherwise address, type and code must all be equal.
    std::optional<Answer> expected;
};

TEST(MatchRawPacket, AcceptsOnlyAnswersToThisProbe) {
    Bytes badChecksum = ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7));
    // Flips a bit of the body after the checksum was stored, so the checksum is the only thing
    // wrong.
    badChecksum.back() ^= 1;
    Bytes longerThanReceived = ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7));
    // The datagram has 20 + 8 + 4 = 32 bytes, and its header now claims 33.
    longerThanReceived[3] += 1;
    Bytes ipv6 = ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7));
    // Changes the version to 6 and keeps the header length of 5 words, so the version alone must
    // cause the refusal.
    ipv6[0] = 0x65;

    // An accepted answer names the sender of the outer datagram: the target for an echo reply, the
    // router for an error. The quote has to reach through the 8 ICMP bytes, where identifier and
    // sequence stand. So 27 bytes are one too few, and a quoted header with 2 option words needs
    // 28 + 8 = 36.
    const RawCase cases[] = {
        {"echo reply", ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7)),
         Answer{kTarget, kEchoReply, 0}},
        {"echo reply behind IP options", ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7), 3),
         Answer{kTarget, kEchoReply, 0}},
        {"another program's identifier", ipv4(kTarget, kClient, echo(kEchoReply, 0xbeee, 7)),
         std::nullopt},
        {"late reply to the previous probe", ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 6)),
         std::nullopt},
        {"reply from another host", ipv4(kRouter, kClient, echo(kEchoReply, 0xbeef, 7)),
         std::nullopt},
        {"bad checksum", badChecksum, std::nullopt},
        {"total length beyond what arrived", longerThanReceived, std::nullopt},
        {"not IPv4", ipv6, std::nullopt},
        {"an echo request (our own, on loopback)",
         ipv4(kTarget, kClient, echo(kEchoRequest, 0xbeef, 7)), std::nullopt},
        {"time exceeded", errorQuoting(kTimeExceeded, 0, kOurRequest),
         Answer{kRouter, kTimeExceeded, 0}},
        {"host unreachable", errorQuoting(kDestinationUnreachable, 1, kOurRequest),
         Answer{kRouter, kDestinationUnreachable, 1}},
        {"quote with IP options",
         errorQuoting(kTimeExceeded, 0, ipv4(kClient, kTarget, echo(kEchoRequest, 0xbeef, 7), 2),
                      36),
         Answer{kRouter, kTimeExceeded, 0}},
        {"whole request quoted", errorQuoting(kTimeExceeded, 0, kOurRequest, 1000),
         Answer{kRouter, kTimeExceeded, 0}},
        {"quote shorter than the ICMP header", errorQuoting(kTimeExceeded, 0, kOurRequest, 27),
         std::nullopt},
        {"quote of the previous probe",
         errorQuoting(kTimeExceeded, 0, ipv4(kClient, kTarget, echo(kEchoRequest, 0xbeef, 6))),
         std::nullopt},
        {"quote of another program's probe",
         errorQuoting(kTimeExceeded, 0, ipv4(kClient, kTarget, echo(kEchoRequest, 0x1234, 7))),
         std::nullopt},
        {"quote to another destination",
         errorQuoting(kTimeExceeded, 0, ipv4(kClient, kRouter, echo(kEchoRequest, 0xbeef, 7))),
         std::nullopt},
        {"quote of a UDP probe",
         errorQuoting(kTimeExceeded, 0,
                      ipv4(kClient, kTarget, echo(kEchoRequest, 0xbeef, 7), 0, 17)),
         std::nullopt},
        {"quote of an echo reply",
         errorQuoting(kTimeExceeded, 0, ipv4(kClient, kTarget, echo(kEchoReply, 0xbeef, 7))),
         std::nullopt},
        {"redirect", errorQuoting(5, 1, kOurRequest), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(matchRawPacket(c.datagram, kKey), c.expected) << c.name;
}

TEST(MatchRawPacket, RefusesEveryTruncation) {
    for (const auto& whole : {ipv4(kTarget, kClient, echo(kEchoReply, 0xbeef, 7, 40)),
                              errorQuoting(kTimeExceeded, 0, kOurRequest)}) {
        // The uncut packet must match first. Otherwise the refusals below could come from some
        // other mismatch and prove nothing about length.
        ASSERT_TRUE(matchRawPacket(whole, kKey));
        // Runs through 0 to 67 bytes for the reply and 0 to 55 for the error. Each cut is shorter
        // than the total length the header states, or lacks that field.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + length);
            EXPECT_FALSE(matchRawPacket(cut, kKey)) << "cut at " << length;
        }
    }
}

TEST(MatchPingReply, NeedsOurSequenceAndTheDestination) {
    struct Case {
        const char* name;
        Bytes icmp;
        std::uint32_t from;
        bool accepted;
    };
    // The message comes without an IP header, so its sender is a separate value, and a correct
    // message from kRouter is still refused. The last case has 7 bytes, one short of an ICMP
    // header.
    const Case cases[] = {
        {"ours", echo(kEchoReply, 0xbeef, 7), kTarget, true},
        {"late reply to the previous probe", echo(kEchoReply, 0xbeef, 6), kTarget, false},
        {"from another host", echo(kEchoReply, 0xbeef, 7), kRouter, false},
        {"not an echo reply", echo(kEchoRequest, 0xbeef, 7), kTarget, false},
        {"shorter than a header", Bytes{0, 0, 0, 0, 0xbe, 0xef, 0}, kTarget, false},
    };
    for (const auto& c : cases) {
        const auto answer = matchPingReply(c.icmp, c.from, kKey);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.name;
        // A missing answer has already been reported above, and dereferencing it here would be
        // undefined.
        if (answer) {
            EXPECT_EQ(*answer, (Answer{kTarget, kEchoReply, 0}));
        }
    }
}

TEST(MatchPingError, ReportsTheOffenderOfOurRequest) {
    const Bytes ours = echo(kEchoRequest, 0xbeef, 7, 32);
    struct Case {
        const char* name;
        Bytes quoted;
        std::uint32_t destination;
        std::uint8_t type;
        std::uint8_t code;
        bool accepted;
    };
    // The quote starts at the ICMP header of the request, so the destination it was sent to is
    // passed separately. Type 12 is accepted and type 5 refused, although both carry the same
    // valid quote.
    const Case cases[] = {
        {"time exceeded", ours, kTarget, kTimeExceeded, 0, true},
        {"port unreachable", ours, kTarget, kDestinationUnreachable, 3, true},
        {"parameter problem, passed on as it comes", ours, kTarget, 12, 0, true},
        {"redirect", ours, kTarget, 5, 1, false},
        {"previous probe", echo(kEchoRequest, 0xbeef, 6), kTarget, kTimeExceeded, 0, false},
        {"sent elsewhere", ours, kRouter, kTimeExceeded, 0, false},
        {"quote shorter than a header", Bytes(ours.begin(), ours.begin() + 7), kTarget,
         kTimeExceeded, 0, false},
    };
    for (const auto& c : cases) {
        const auto answer = matchPingError(c.quoted, c.destination, kRouter, c.type, c.code, kKey);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.name;
        if (answer) {
            // The answer names the offender, here kRouter, and not the destination, with type and
            // code unchanged.
            EXPECT_EQ(*answer, (Answer{kRouter, c.type, c.code})) << c.name;
        }
    }
}

}  // namespace
}  // namespace probe

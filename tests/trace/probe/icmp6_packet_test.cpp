// Unit tests of the helper's ICMPv6 packet code: echo requests and matching answers.
#include "trace/probe/icmp6_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ip_address.h"

namespace probe {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Both value() and the copy expect an IPv6 text that parses. The constants below call this while
// the program starts, so an address that does not parse would end the test program before any test
// runs.
Ip6Bytes address(const char* text) {
    const auto parsed = core::parseIpAddress(text).value();
    Ip6Bytes bytes;
    std::copy(parsed.bytes.begin(), parsed.bytes.end(), bytes.begin());
    return bytes;
}

const Ip6Bytes kTarget = address("2001:db8:7::2");
const Ip6Bytes kRouter = address("2001:db8:2::2");
const Ip6Bytes kClient = address("2001:db8:1::1");
// Identifier 0xbeef, sequence 7 and the target are what an answer must agree with. The refusals
// below change one of them at a time, for instance 0xbeee for the identifier or 6 for the
// sequence.
const Probe6Key kKey{0xbeef, 7, kTarget};

// An ICMPv6 message: type, code, a checksum the kernel would have checked, 4 bytes of its own
// and the body.
Bytes icmp6(std::uint8_t type, std::uint8_t code, std::uint32_t rest, const Bytes& body) {
    // The four bytes of rest go out in network order, highest first. The checksum 0x1234 is not
    // computed from the message, so the accepted cases also show that the matching does not depend
    // on it.
    Bytes m{type,
            code,
            0x12,
            0x34,
            std::uint8_t(rest >> 24),
            std::uint8_t(rest >> 16),
            std::uint8_t(rest >> 8),
            std::uint8_t(rest)};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Identifier and sequence share the 32-bit rest field, the identifier in its upper half: 0xbeef
// and 7 give 0xbeef0007, which goes out as be ef 00 07. The size counts the data behind the 8-byte
// header.
Bytes echo(std::uint8_t type, std::uint16_t id, std::uint16_t seq, std::size_t size = 4) {
    return icmp6(type, 0, std::uint32_t(id) << 16 | seq, Bytes(size, 'a'));
}

// An IPv6 packet around payload, behind the header that nextHeader names.
Bytes ipv6(const Ip6Bytes& from, const Ip6Bytes& to, const Bytes& payload,
           std::uint8_t nextHeader = 58) {
    // 0x60 holds version 6 in its upper half. The payload length leaves out this 40-byte header
    // and is written high byte first, so a 40-byte echo request gives 0, 40 and a packet of 80
    // bytes.
    Bytes p{0x60,       0, 0, 0, std::uint8_t(payload.size() >> 8), std::uint8_t(payload.size()),
            nextHeader, 64};
    p.insert(p.end(), from.begin(), from.end());
    p.insert(p.end(), to.begin(), to.end());
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// A fragment header in front of payload; offset in 8-byte units.
Bytes fragment(std::uint16_t offset, const Bytes& payload, std::uint8_t nextHeader = 58) {
    // The offset fills the upper 13 bits and the lowest bit says that more fragments follow.
    // Offset 0 gives 0x0001, a first fragment; offset 181 gives 1449, or 0x05a9, a fragment that
    // starts 1448 bytes into the payload.
    const std::uint16_t field = static_cast<std::uint16_t>(offset << 3 | 1);  // more follow
    Bytes f{nextHeader, 0, std::uint8_t(field >> 8), std::uint8_t(field), 0, 0, 0, 42};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// 40 bytes of IPv6 header, 8 of ICMPv6 header and 32 of data. The ICMPv6 header thus ends at byte
// 48, which is why the cut quotes below are 48 bytes long when accepted and 47 when refused. It
// must stay below kClient and kTarget, as constants in one file are initialised in order.
const Bytes kOurRequest = ipv6(kClient, kTarget, echo(kIcmp6EchoRequest, 0xbeef, 7, 32));

// A router's error quoting as much of the packet as it kept.
Bytes errorQuoting(std::uint8_t type, std::uint8_t code, const Bytes& quoted) {
    return icmp6(type, code, 0, quoted);
}

TEST(Echo6Request, CarriesIdentifierSequenceAndLetterAAndLeavesTheChecksumToTheKernel) {
    // 8 header bytes and 32 of data make 40. Bytes 2 and 3, the checksum, have to be zero here.
    const auto packet = buildEcho6Request(0xbeef, 0x0102, 32);
    ASSERT_EQ(packet.size(), 40u);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 8),
              (Bytes{kIcmp6EchoRequest, 0, 0, 0, 0xbe, 0xef, 0x01, 0x02}));
    EXPECT_TRUE(std::all_of(packet.begin() + 8, packet.end(), [](auto b) { return b == 'a'; }));
}

TEST(MatchRaw6Packet, AcceptsOnlyAnswersToThisProbe) {
    Bytes notIpv6 = kOurRequest;
    // Only the version changes, to 4. The rest is still a quote that would match, so nothing but a
    // look at the version can refuse it.
    notIpv6[0] = 0x45;
    // A reply counts only when it comes from the target, while an error may come from another
    // address, here the router. For errors the destination is therefore taken from the quoted
    // packet, as the case with a quote to another destination shows.
    const struct {
        const char* name;
        Bytes icmp;
        Ip6Bytes from;
        std::optional<Answer6> expected;
    } cases[] = {
        {"echo reply", echo(kIcmp6EchoReply, 0xbeef, 7), kTarget, Answer6{kIcmp6EchoReply, 0}},
        {"another program's identifier", echo(kIcmp6EchoReply, 0xbeee, 7), kTarget, std::nullopt},
        {"late reply to the previous probe", echo(kIcmp6EchoReply, 0xbeef, 6), kTarget,
         std::nullopt},
        {"reply from another host", echo(kIcmp6EchoReply, 0xbeef, 7), kRouter, std::nullopt},
        {"an echo request (our own, on loopback)", echo(kIcmp6EchoRequest, 0xbeef, 7), kTarget,
         std::nullopt},
        {"time exceeded", errorQuoting(kIcmp6TimeExceeded, 0, kOurRequest), kRouter,
         Answer6{kIcmp6TimeExceeded, 0}},
        {"no route", errorQuoting(kIcmp6DestinationUnreachable, 0, kOurRequest), kRouter,
         Answer6{kIcmp6DestinationUnreachable, 0}},
        {"address unreachable", errorQuoting(kIcmp6DestinationUnreachable, 3, kOurRequest), kRouter,
         Answer6{kIcmp6DestinationUnreachable, 3}},
        {"parameter problem, passed on as it comes",
         errorQuoting(kIcmp6ParameterProblem, 1, kOurRequest), kRouter,
         Answer6{kIcmp6ParameterProblem, 1}},
        {"quote cut after our ICMPv6 header",
         errorQuoting(kIcmp6TimeExceeded, 0, Bytes(kOurRequest.begin(), kOurRequest.begin() + 48)),
         kRouter, Answer6{kIcmp6TimeExceeded, 0}},
        {"quote cut inside our ICMPv6 header",
         errorQuoting(kIcmp6TimeExceeded, 0, Bytes(kOurRequest.begin(), kOurRequest.begin() + 47)),
         kRouter, std::nullopt},
        {"first fragment of a large request",
         errorQuoting(
             kIcmp6TimeExceeded, 0,
             ipv6(kClient, kTarget, fragment(0, echo(kIcmp6EchoRequest, 0xbeef, 7, 1400)), 44)),
         kRouter, Answer6{kIcmp6TimeExceeded, 0}},
        {"a later fragment, which holds no ICMPv6 header",
         errorQuoting(
             kIcmp6TimeExceeded, 0,
             ipv6(kClient, kTarget, fragment(181, echo(kIcmp6EchoRequest, 0xbeef, 7, 100)), 44)),
         kRouter, std::nullopt},
        {"quote of the previous probe",
         errorQuoting(kIcmp6TimeExceeded, 0,
                      ipv6(kClient, kTarget, echo(kIcmp6EchoRequest, 0xbeef, 6))),
         kRouter, std::nullopt},
        {"quote of another program's probe",
         errorQuoting(kIcmp6TimeExceeded, 0,
                      ipv6(kClient, kTarget, echo(kIcmp6EchoRequest, 0x1234, 7))),
         kRouter, std::nullopt},
        {"quote to another destination",
         errorQuoting(kIcmp6TimeExceeded, 0,
                      ipv6(kClient, kRouter, echo(kIcmp6EchoRequest, 0xbeef, 7))),
         kRouter, std::nullopt},
        {"quote of a UDP probe",
         errorQuoting(kIcmp6TimeExceeded, 0,
                      ipv6(kClient, kTarget, echo(kIcmp6EchoRequest, 0xbeef, 7), 17)),
         kRouter, std::nullopt},
        {"quote of an echo reply",
         errorQuoting(kIcmp6TimeExceeded, 0,
                      ipv6(kClient, kTarget, echo(kIcmp6EchoReply, 0xbeef, 7))),
         kRouter, std::nullopt},
        {"quote that is no IPv6 packet", errorQuoting(kIcmp6TimeExceeded, 0, notIpv6), kRouter,
         std::nullopt},
        {"an informational message quoting our request (a redirect, say)",
         errorQuoting(137, 0, kOurRequest), kRouter, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchRaw6Packet(c.icmp, c.from, kKey), c.expected) << c.name;
}

TEST(MatchRaw6Packet, RefusesEveryTruncation) {
    const struct {
        Bytes whole;
        Ip6Bytes from;
        // The error's whole message is longer than this, 8 + 80 bytes against 56, because the 32
        // data bytes of our request are not needed for a match.
        std::size_t needed;  // the bytes that must all be there
    } cases[] = {
        {echo(kIcmp6EchoReply, 0xbeef, 7, 0), kTarget, 8},
        // Its own header, then our IPv6 header and our ICMPv6 header.
        {errorQuoting(kIcmp6TimeExceeded, 0, kOurRequest), kRouter, 8 + 40 + 8},
    };
    for (const auto& c : cases) {
        // The whole message has to match first. Otherwise the refusals below could come from a
        // wrong test message and would say nothing about the length.
        ASSERT_TRUE(matchRaw6Packet(c.whole, c.from, kKey));
        for (std::size_t length = 0; length < c.needed; ++length) {
            const Bytes cut(c.whole.begin(), c.whole.begin() + length);
            EXPECT_FALSE(matchRaw6Packet(cut, c.from, kKey)) << "cut at " << length;
        }
    }
}

TEST(MatchPing6, RepliesAndErrorsOfOurRequestOnly) {
    // A quote from a ping socket's error queue starts at the ICMPv6 header, without the IPv6
    // header that a raw socket's error quotes. That is why the destination is passed as an
    // argument of its own here.
    const Bytes ours = echo(kIcmp6EchoRequest, 0xbeef, 7, 32);
    EXPECT_EQ(matchPing6Reply(echo(kIcmp6EchoReply, 0xbeef, 7), kTarget, kKey),
              (Answer6{kIcmp6EchoReply, 0}));
    EXPECT_FALSE(matchPing6Reply(echo(kIcmp6EchoReply, 0xbeef, 6), kTarget, kKey));
    EXPECT_FALSE(matchPing6Reply(echo(kIcmp6EchoReply, 0xbeef, 7), kRouter, kKey));
    // Seven bytes, one short of the header. Type and identifier are right, so the length alone has
    // to lead to the refusal.
    EXPECT_FALSE(matchPing6Reply(Bytes{kIcmp6EchoReply, 0, 0, 0, 0xbe, 0xef, 0}, kTarget, kKey));

    // The type is an argument too, since the quote does not hold it. An informational type such as
    // an echo reply must be refused even when the quoted request is ours.
    const struct {
        const char* name;
        Bytes quoted;
        Ip6Bytes destination;
        std::uint8_t type;
        bool accepted;
    } cases[] = {
        {"time exceeded", ours, kTarget, kIcmp6TimeExceeded, true},
        {"unreachable", ours, kTarget, kIcmp6DestinationUnreachable, true},
        {"packet too big", ours, kTarget, kIcmp6PacketTooBig, true},
        {"previous probe", echo(kIcmp6EchoRequest, 0xbeef, 6), kTarget, kIcmp6TimeExceeded, false},
        {"sent elsewhere", ours, kRouter, kIcmp6TimeExceeded, false},
        {"informational type", ours, kTarget, kIcmp6EchoReply, false},
        {"quote shorter than a header", Bytes(ours.begin(), ours.begin() + 7), kTarget,
         kIcmp6TimeExceeded, false},
    };
    for (const auto& c : cases) {
        const auto answer = matchPing6Error(c.quoted, c.destination, c.type, 0, kKey);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.name;
        // The type is compared only where there is an answer. A refusal that was expected has
        // nothing to look into, and one that was not has already failed the line above.
        if (answer) {
            EXPECT_EQ(answer->type, c.type) << c.name;
        }
    }
}

}  // namespace
}  // namespace probe

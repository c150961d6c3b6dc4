// Unit tests of the helper's line protocol: arguments, request lines and the lines written back.
#include "trace/probe/probe_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ip_address.h"

namespace probe {
namespace {

using core::parseIpAddress;

// Both options may be left out, which gives Auto and Icmp, and they come in either order. An
// option given twice is refused even when the value is the same, and values must match in case.
TEST(ParseArguments, SocketChoiceAndMethod) {
    using M = ProbeMethod;
    using S = SocketChoice;
    struct Case {
        std::vector<std::string_view> args;
        std::optional<HelperArguments> expected;
    };
    const Case cases[] = {
        {{}, HelperArguments{S::Auto, M::Icmp}},
        {{"--socket=auto"}, HelperArguments{S::Auto, M::Icmp}},
        {{"--socket=ping"}, HelperArguments{S::Ping, M::Icmp}},
        {{"--socket=raw"}, HelperArguments{S::Raw, M::Icmp}},
        {{"--method=udp"}, HelperArguments{S::Auto, M::Udp}},
        {{"--method=tcp", "--socket=raw"}, HelperArguments{S::Raw, M::Tcp}},
        {{"--socket=ping", "--method=icmp"}, HelperArguments{S::Ping, M::Icmp}},
        {{"--socket=udp"}, std::nullopt},
        {{"--socket"}, std::nullopt},
        {{"--socket=ping", "--socket=raw"}, std::nullopt},
        {{"--method=udp", "--method=udp"}, std::nullopt},
        {{"--method=UDP"}, std::nullopt},
        {{"--method="}, std::nullopt},
        {{"probe"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // An empty argument list has no args[0] to print.
        EXPECT_EQ(parseArguments(c.args), c.expected) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(ParseRequest, AcceptsTheFieldsWithinTheirRanges) {
    struct Case {
        const char* line;
        int ttl;
        const char* destination;
        std::size_t size;
        int timeoutMs;
    };
    // The rows sit on the ends of the ranges: ttl 1 and 255, data size 0 and 65000, timeout 0 and
    // 600000 ms. Runs of blanks and tabs separate the fields, and LF, CR LF or nothing may end the
    // line.
    const Case cases[] = {
        {"probe 1 10.0.0.2 32 2400\n", 1, "10.0.0.2", 32, 2400},
        {"probe 255 255.255.255.255 65000 600000", 255, "255.255.255.255", 65000, 600000},
        {"probe 7 0.0.0.0 0 0\r\n", 7, "0.0.0.0", 0, 0},
        {"  probe\t12  192.168.1.1 128   5 ", 12, "192.168.1.1", 128, 5},
        {"probe 3 2001:db8::5 32 2400", 3, "2001:db8::5", 32, 2400},
        {"probe 3 FE80::1%west 32 2400", 3, "fe80::1%west", 32, 2400},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRequest(c.line);
        // Stops at the first refused line, because the checks below dereference parsed.request.
        ASSERT_TRUE(parsed.request) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.request->ttl, c.ttl);
        // Compared as addresses, not as text, so FE80::1%west equals fe80::1%west.
        EXPECT_EQ(parsed.request->destination, parseIpAddress(c.destination).value());
        EXPECT_EQ(parsed.request->dataSize, c.size);
        EXPECT_EQ(parsed.request->timeout.count(), c.timeoutMs);
    }
}

// A send request carries the probe request's fields behind its id; options follow the fields.
TEST(ParseRequest, SendRequestsAndOptions) {
    const struct {
        const char* line;
        // Set once the id has been read, and empty for a probe line, which has none. Ids end at
        // 9999999999999999999, the largest number of 19 digits; the next one would still fit in 64
        // bits but is refused.
        std::optional<std::uint64_t> tag;
        bool accepted;
        const char* mentions;  // the error of a refused one
    } cases[] = {
        {"send 7 3 10.0.0.2 32 2400", 7, true, ""},
        {"send 9999999999999999999 3 2001:db8::5 32 2400\n", 9999999999999999999u, true, ""},
        {"send 0 1 10.0.0.2 0 0 method=icmp", 0, true, ""},
        {"probe 1 10.0.0.2 32 2400 method=icmp", std::nullopt, true, ""},
        // Once its id is read, a refused send is answered under it.
        {"send 8 0 10.0.0.2 32 2400", 8, false, "ttl"},
        {"send 8 1 10.0.0.2 32 2400 method=udp", 8, true, ""},
        {"send 8 1 10.0.0.2 32 2400 port=443 method=tcp", 8, true, ""},
        {"send 8 1 10.0.0.2 32 2400 method=sctp", 8, false, "method must be icmp, udp or tcp"},
        {"send 8 1 10.0.0.2 32 2400 method=UDP", 8, false, "method must be"},
        {"send 8 1 10.0.0.2 32 2400 port=80", 8, false, "port is for udp and tcp"},
        {"send 8 1 10.0.0.2 32 2400 method=udp port=0", 8, false, "port must be 1..65535"},
        {"send 8 1 10.0.0.2 32 2400 method=udp port=65536", 8, false, "port must be"},
        {"send 8 1 10.0.0.2 32 2400 method=udp port=-1", 8, false, "port must be"},
        {"send 8 1 10.0.0.2 32 2400 colour=red", 8, false, "unknown option colour"},
        {"send 8 1 10.0.0.2 32", 8, false, "expected"},
        {"send 10000000000000000000 1 10.0.0.2 32 2400", std::nullopt, false, "id"},
        {"send -1 1 10.0.0.2 32 2400", std::nullopt, false, "id"},
        {"send", std::nullopt, false, "expected"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRequest(c.line);
        EXPECT_EQ(parsed.tag, c.tag) << c.line;
        EXPECT_EQ(parsed.request.has_value(), c.accepted) << c.line << ": " << parsed.error;
        if (!c.accepted) {
            EXPECT_NE(parsed.error.find(c.mentions), std::string::npos)
                << c.line << ": " << parsed.error;
        }
    }
    // A line with port=0 is refused, and so is one with a port for icmp. The two requests whose
    // port is 0 can therefore read back equal only if their lines leave the option out.
    for (const auto& [method, port] : {std::pair{ProbeMethod::Icmp, 0},
                                       {ProbeMethod::Udp, 0},
                                       {ProbeMethod::Udp, 53},
                                       {ProbeMethod::Tcp, 65535}}) {
        // The pairs hold the port as an int, which the braces would not narrow to 16 bits without
        // the cast.
        const ProbeRequest request{5,      parseIpAddress("fe80::1%west").value(),
                                   64,     std::chrono::milliseconds(900),
                                   method, static_cast<std::uint16_t>(port)};
        // This id needs more than 32 bits, so a narrower type anywhere on the way would change it.
        const auto parsed = parseRequest(sendLine(123456789012345, request));
        EXPECT_EQ(parsed.request, request) << sendLine(123456789012345, request);
        EXPECT_EQ(parsed.tag, 123456789012345u);
        // The untagged form has to carry method and port as well.
        EXPECT_EQ(parseRequest(requestLine(request)).request, request) << requestLine(request);
    }
}

TEST(ParseRequest, NamesTheFieldThatIsWrong) {
    struct Case {
        const char* line;
        const char* mentions;
    };
    // The limits are tried one step outside: ttl 0 and 256, data size 65001, timeout 600001. A
    // wrong number of words or another first word gets the general "expected" message. Numbers are
    // bare digits, so a sign, a letter or a fraction is refused under the name of its field, as is
    // a value too large for 32 bits.
    const Case cases[] = {
        {"", "expected"},
        {"probe", "expected"},
        {"ping 1 10.0.0.2 32 2400", "expected"},
        {"probe 1 10.0.0.2 32", "expected"},
        {"probe 1 10.0.0.2 32 2400 9", "expected"},
        {"probe 0 10.0.0.2 32 2400", "ttl"},
        {"probe 256 10.0.0.2 32 2400", "ttl"},
        {"probe -1 10.0.0.2 32 2400", "ttl"},
        {"probe +1 10.0.0.2 32 2400", "ttl"},
        {"probe 1x 10.0.0.2 32 2400", "ttl"},
        {"probe 1 host.example 32 2400", "destination"},
        {"probe 1 10.0.0.256 32 2400", "destination"},
        {"probe 1 [2001:db8::5] 32 2400", "destination"},
        {"probe 1 2001:db8::g 32 2400", "destination"},
        {"probe 1 10.0.0.2 65001 2400", "data size"},
        {"probe 1 10.0.0.2 99999999999 2400", "data size"},
        {"probe 1 10.0.0.2 32 600001", "timeout"},
        {"probe 1 10.0.0.2 32 1.5", "timeout"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRequest(c.line);
        EXPECT_FALSE(parsed.request) << c.line;
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos)
            << c.line << ": " << parsed.error;
    }
}

// What the helper reads from its input, line after line, until the end, the input coming in
// reads of at most chunk bytes.
std::vector<std::pair<LineRead, std::string>> readLines(const std::string& input,
                                                        std::size_t chunk) {
    std::size_t at = 0;
    // Acts like a read call: it returns the number of bytes copied, and 0 once the input is used
    // up, which the reader takes as the end. The lambda holds at and input by reference, so both
    // must outlive the reader.
    RequestReader requests([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, chunk, input.size() - at});
        std::copy_n(input.data() + at, n, buffer);
        at += n;
        return static_cast<long>(n);
    });
    std::vector<std::pair<LineRead, std::string>> lines;
    std::string line;
    // This relies on a source that never returns kNothingYet; with one that did, each Waiting
    // would land in the list as an entry without text.
    for (LineRead read; (read = requests.next(line)) != LineRead::End;) {
        // Whatever next leaves in line after TooLong is no part of the expectation, so "" is
        // recorded in its place.
        lines.emplace_back(read, read == LineRead::Line ? line : "");
    }
    return lines;
}

TEST(RequestReader, AnOverLongLineIsRefusedWholeWhateverItHolds) {
    using namespace std::string_literals;
    const std::string request = "probe 1 10.0.0.2 32 2400";
    // Exactly kMaxRequestLine bytes still make a line, the LF not counted. One byte more gives a
    // single TooLong, and the rest up to the LF is dropped, so the request behind it is read as
    // usual. A CR stays in the text and is left to parseRequest, which accepts it at the end.
    const std::string longest(kMaxRequestLine, ' ');
    using Lines = std::vector<std::pair<LineRead, std::string>>;
    const struct {
        const char* name;
        std::string input;
        Lines expected;
    } cases[] = {
        {"two lines",
         request + "\n" + request + "\r\n",
         {{LineRead::Line, request}, {LineRead::Line, request + "\r"}}},
        {"last line without LF", "\n" + request, {{LineRead::Line, ""}, {LineRead::Line, request}}},
        {"longest line", longest + "\n", {{LineRead::Line, longest}}},
        {"one byte longer",
         longest + "x\n" + request + "\n",
         {{LineRead::TooLong, ""}, {LineRead::Line, request}}},
        // Measured up to the NUL, this line would look short and its tail run as a request.
        {"NUL in a long line",
         "\0"s + std::string(kMaxRequestLine, 'x') + request + "\n",
         {{LineRead::TooLong, ""}}},
        {"NUL in a short line", request + "\0"s + " 9\n", {{LineRead::Line, request + "\0 9"s}}},
        {"long line at the end", std::string(1000, 'x'), {{LineRead::TooLong, ""}}},
    };
    // Whole, and a byte at a time: a line split across reads is the same line.
    for (const auto& c : cases) {
        EXPECT_EQ(readLines(c.input, 4096), c.expected) << c.name;
        EXPECT_EQ(readLines(c.input, 1), c.expected) << c.name << ", a byte a read";
    }
    // Were the NUL taken as the end, the text before it would be a valid request. The s suffix
    // carries the NUL into the string; a plain literal would be cut off there.
    EXPECT_FALSE(parseRequest(request + "\0 9"s).request);
}

// Input that has not come yet: the reader says so, keeps what it has, and goes on with it.
TEST(RequestReader, WaitsForTheRestOfALineWithoutLosingItsStart) {
    // An empty string stands for a moment without input. The first request is cut inside its
    // address, and the third read both ends that line and begins the next.
    std::vector<std::string> reads = {"probe 1 10.0", "", ".0.2 32 2400\nsend 1", "",
                                      " 1 10.0.0.2 32 2400\n"};
    std::size_t next = 0;
    RequestReader requests([&](char* buffer, std::size_t) -> long {
        // 0 means the end of input, kNothingYet only that more may come; a source that mixed them
        // up would end the requests early.
        if (next == reads.size()) return 0;
        const std::string& chunk = reads[next++];
        if (chunk.empty()) return RequestReader::kNothingYet;
        // The size of the buffer is ignored here, so each of the strings must fit the room the
        // reader offers.
        std::copy(chunk.begin(), chunk.end(), buffer);
        return static_cast<long>(chunk.size());
    });
    std::string line;
    // The 12 bytes read so far stay in the reader, and the next call joins ".0.2 32 2400" to them.
    EXPECT_EQ(requests.next(line), LineRead::Waiting);
    EXPECT_EQ(requests.next(line), LineRead::Line);
    EXPECT_EQ(line, "probe 1 10.0.0.2 32 2400");
    // The start of the next line sits in the buffer already.
    EXPECT_TRUE(requests.buffered());
    EXPECT_EQ(requests.next(line), LineRead::Waiting);
    // False although "send 1" is still held, as the joined line below shows. So buffered() does
    // not tell whether a line has been begun.
    EXPECT_FALSE(requests.buffered());
    EXPECT_EQ(requests.next(line), LineRead::Line);
    EXPECT_EQ(line, "send 1 1 10.0.0.2 32 2400");
    // Input that ends right behind an LF gives End, not one more empty line.
    EXPECT_EQ(requests.next(line), LineRead::End);
}

TEST(RefusedDestination, AnythingButUnicastOrUnreachableAsWrittenWithTheReason) {
    const struct {
        const char* destination;
        const char* reason;  // empty: probed
    } cases[] = {
        {"0.0.0.0", "0.0.0.0 is not a unicast address (0.0.0.0/8 means this network)"},
        {"0.255.1.2", "0.255.1.2 is not a unicast address (0.0.0.0/8 means this network)"},
        {"224.0.0.1", "224.0.0.1 is not a unicast address (224.0.0.0/4 is multicast)"},
        {"239.255.255.250", "239.255.255.250 is not a unicast address (224.0.0.0/4 is multicast)"},
        {"240.0.0.1", "240.0.0.1 is not a unicast address (240.0.0.0/4 is reserved)"},
        {"255.255.255.254", "255.255.255.254 is not a unicast address (240.0.0.0/4 is reserved)"},
        {"255.255.255.255",
         "255.255.255.255 is not a unicast address (it is the broadcast address)"},
        {"1.0.0.0", ""},
        {"127.0.0.1", ""},
        {"10.0.4.2", ""},
        {"223.255.255.255", ""},
        {"::", ":: is not a unicast address (it is the unspecified address)"},
        {"ff02::1", "ff02::1 is not a unicast address (ff00::/8 is multicast)"},
        {"ff0e::101", "ff0e::101 is not a unicast address (ff00::/8 is multicast)"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1 is an IPv4-mapped address (trace 10.0.0.1 instead)"},
        {"fe80::1", "fe80::1 is a link-local address: add its interface, as in fe80::1%eth0"},
        {"fe80::1%west", ""},
        {"::1", ""},
        {"::1:0:0", ""},
        {"::fffe:10.0.0.1", ""},
        {"2001:db8::5", ""},
        {"fe00::1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusedDestination(parseIpAddress(c.destination).value()).value_or(""), c.reason)
            << c.destination;
    }
}

// Each line shape as one end writes it and the other reads it back.
TEST(Lines, ReadBackAsWritten) {
    using std::chrono::microseconds;
    using Kind = ProbeReply::Kind;
    // Method and port are left at their defaults here; SendRequestsAndOptions takes them through
    // the same round trip.
    for (const ProbeRequest& r :
         {ProbeRequest{1, parseIpAddress("10.0.0.2").value(), 32, std::chrono::milliseconds(2400)},
          ProbeRequest{255, parseIpAddress("255.255.255.255").value(), kMaxDataSize, kMaxTimeout},
          ProbeRequest{7, core::IpAddress::v4(0), 0, std::chrono::milliseconds(0)},
          ProbeRequest{64, parseIpAddress("2001:db8:3::2").value(), 32, kMaxTimeout},
          ProbeRequest{1, parseIpAddress("fe80::1%west").value(), 32, kMaxTimeout}}) {
        const auto line = requestLine(r);
        EXPECT_EQ(parseRequest(line).request, r) << line;
    }

    for (const char* socket : {"ping", "raw", "udp"})
        EXPECT_EQ(parseReadyLine(readyLine(socket)), (ReadyReply{true, socket, ""}));
    // The advice has CR LF breaks of its own, so this also shows a text of several lines going out
    // as one line and coming back unchanged.
    const std::string advice = permissionAdvice("/x/ostrelle-probe");
    EXPECT_EQ(parseReadyLine(errorLine(advice)), (ReadyReply{false, "", advice}));

    using K = AnswerKind;
    // The kind travels beside the ICMP type because the type alone is ambiguous: 3 is unreachable
    // in IPv4, or packet-too-big with code 4, yet time-exceeded in IPv6. SynAck, Reset and
    // UdpReply come from no ICMP message and carry zeros. The last number may reach 4294967295,
    // the top of 32 bits.
    for (const HopAnswer& a :
         {HopAnswer{parseIpAddress("10.0.1.2").value(), K::TimeExceeded, 11, 0, 0},
          HopAnswer{parseIpAddress("10.0.4.2").value(), K::Unreachable, 3, 13, 0},
          HopAnswer{parseIpAddress("192.0.2.9").value(), K::EchoReply, 0, 0, 0},
          HopAnswer{parseIpAddress("10.0.1.2").value(), K::PacketTooBig, 3, 4, 1400},
          HopAnswer{parseIpAddress("10.0.1.2").value(), K::ParameterProblem, 12, 0, 0},
          HopAnswer{parseIpAddress("2001:db8:2::2").value(), K::TimeExceeded, 3, 0, 0},
          HopAnswer{parseIpAddress("2001:db8:2::2").value(), K::PacketTooBig, 2, 0, 4294967295},
          HopAnswer{parseIpAddress("fe80::1%west").value(), K::EchoReply, 129, 0, 0},
          HopAnswer{parseIpAddress("10.0.4.2").value(), K::PortUnreachable, 3, 3, 0},
          HopAnswer{parseIpAddress("2001:db8:7::2").value(), K::SynAck, 0, 0, 0},
          HopAnswer{parseIpAddress("10.0.4.2").value(), K::Reset, 0, 0, 0},
          HopAnswer{parseIpAddress("10.0.4.2").value(), K::UdpReply, 0, 0, 0}}) {
        // The longest time is one microsecond short of 600000 ms, the largest timeout a request
        // may name.
        for (const microseconds rtt :
             {microseconds(0), microseconds(1234), microseconds(599999999)}) {
            const auto line = replyLine(a, rtt);
            EXPECT_EQ(parseReplyLine(line), (ProbeReply{Kind::Answered, a, rtt, ""})) << line;
        }
    }
    // No answer reads back as a default ProbeReply; the 5 microseconds passed along are not kept.
    EXPECT_EQ(parseReplyLine(replyLine(std::nullopt, microseconds(5))), ProbeReply{});
    EXPECT_EQ(parseReplyLine(unsentLine("Network is unreachable")),
              (ProbeReply{Kind::Unsent, {}, {}, "Network is unreachable"}));
    // A text's line breaks travel escaped: the line the client waits for stays whole.
    const std::string broken = errorLine("two\r\nlines\\");
    EXPECT_EQ(broken.find_first_of("\r\n"), std::string::npos);
    // The text ends in a backslash, the escape sign itself, which must be escaped too or it could
    // not be read back. Both parsers take the same error line: to one it is a refused request, to
    // the other a helper that is not ready.
    EXPECT_EQ(parseReplyLine(broken), (ProbeReply{Kind::Refused, {}, {}, "two\r\nlines\\"}));
    EXPECT_EQ(parseReadyLine(broken), (ReadyReply{false, "", "two\r\nlines\\"}));
}

// A send's answer is its id before a line of the probe request's answers.
TEST(Lines, TaggedAnswersReadBackWithTheirId) {
    using Kind = ProbeReply::Kind;
    const HopAnswer hop{parseIpAddress("10.0.1.2").value(), AnswerKind::TimeExceeded, 11, 0, 0};
    const struct {
        std::string line;
        TaggedReply expected;
    } cases[] = {
        {taggedLine(42, replyLine(hop, std::chrono::microseconds(57))),
         {42, {Kind::Answered, hop, std::chrono::microseconds(57), ""}}},
        {taggedLine(9999999999999999999u, replyLine(std::nullopt, {})), {9999999999999999999u, {}}},
        {taggedLine(0, unsentLine("No route to host")),
         {0, {Kind::Unsent, {}, {}, "No route to host"}}},
        {taggedLine(3, errorLine("ttl must be 1..255")),
         {3, {Kind::Refused, {}, {}, "ttl must be 1..255"}}},
    };
    // 9999999999999999999 lies above the signed 64-bit maximum, so the id has to stay unsigned
    // from taggedLine through parseTaggedLine.
    for (const auto& c : cases) EXPECT_EQ(parseTaggedLine(c.line), c.expected) << c.line;
    // An id with no reply line behind it is refused just like a reply with no id. The leading
    // blank in the last one is refused too, whereas parseRequest skips blanks before a request.
    for (const char* line : {"none", "reply 10.0.0.4 5 0 0", "42", "42 ", "42 garbage", "x1 none",
                             "-1 none", "10000000000000000000 none", " 42 none"}) {
        EXPECT_FALSE(parseTaggedLine(line)) << line;
    }
    // And an untagged parser never takes a tagged line for its own.
    EXPECT_FALSE(parseReplyLine(taggedLine(1, replyLine(hop, {}))));
}

TEST(Lines, OfNoKnownShapeAreRefused) {
    // Many of these are near misses: a longer word that begins with none or unsent, a type or code
    // of 256 that exceeds one byte, a last number one past 32 bits, a field too few or too many. A
    // backslash at the end of a text, or before an unknown letter, has no reading, so the whole
    // line is refused instead of being passed on half decoded.
    for (const char* line : {"",
                             "garbage",
                             "nonesuch",
                             "none more",
                             "unsentx",
                             "reply",
                             "reply 10.0.0.300 5 echo-reply 0 0 0",
                             "reply 10.0.0.4 -5 echo-reply 0 0 0",
                             "reply 10.0.0.4 5 echo-reply 256 0 0",
                             "reply 10.0.0.4 5 echo-reply 0 256 0",
                             "reply 10.0.0.4 5 echo-reply 0 0",
                             "reply 10.0.0.4 5 echo-reply 0 0 0 0",
                             "reply 10.0.0.4 99999999999 echo-reply 0 0 0",
                             "reply 10.0.0.4 5 0 0",
                             "reply 10.0.0.4 5 redirect 5 1 0",
                             "reply 10.0.0.4 5 Echo-Reply 0 0 0",
                             "reply 10.0.0.4 5 packet-too-big 3 4 4294967296",
                             "reply 10.0.0.4 5 unreachable 3 1 -1",
                             "unsent \\",
                             "error \\y41",
                             "reply [2001:db8::5] 5 echo-reply 129 0 0",
                             "reply 2001:db8::g 5 echo-reply 129 0 0"}) {
        EXPECT_FALSE(parseReplyLine(line)) << line;
    }
    // A ready line names exactly one socket, ping, raw or udp, and error must stand as a whole
    // word. In the last line the escape breaks off after one hexadecimal digit.
    for (const char* line :
         {"", "ready", "ready tcp", "ready ping raw", "hello", "errors", "error \\x4"}) {
        // Where parseReplyLine returns nothing for an unknown line, parseReadyLine returns a
        // default ReadyReply, so a caller has no empty optional to test for.
        EXPECT_EQ(parseReadyLine(line), ReadyReply{}) << line;
    }
}

TEST(Lines, PermissionAdviceNamesBothRemediesEachOnALineOfItsOwn) {
    // The path must appear in the setcap command as given, so that the command can be pasted into
    // a shell.
    const auto advice = permissionAdvice("/usr/libexec/ostrelle/ostrelle-probe");
    // Set apart by two blanks: the message box shows such a line whole.
    EXPECT_NE(
        advice.find("\r\n  sudo setcap cap_net_raw+ep /usr/libexec/ostrelle/ostrelle-probe\r\n"),
        std::string::npos);
    // ends_with also rules out a line break or further text behind the last command. Its range
    // runs from group id 0 to 2147483647.
    EXPECT_TRUE(
        advice.ends_with("\r\n  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""));
    // Pins the words that tell how far a remedy reaches; a rewording of the advice has to keep
    // them.
    EXPECT_NE(advice.find("for every user"), std::string::npos);
}

}  // namespace
}  // namespace probe

// Writing and reading each line of the helper's protocol: its requests and what it writes back.
#include "trace/probe/probe_protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/dotted_address.h"
#include "core/text.h"

namespace probe {
namespace {

// Turns requests and answers into single text lines and back, so that every writer here has a
// parser that must change with it. Requests are split at blanks and checked field by field; the
// first bad field decides the error text, and a request is handed out only once all of it has
// passed. Free text (reasons, advice) is escaped on the way out and unescaped on the way in, which
// keeps it on one line. RequestReader cuts the input into lines first and is the one part that
// keeps state between calls.
constexpr const char* kRequestShape =
    "expected: probe <ttl 1..255> <IPv4 or IPv6 address> <data size 0..65000> <timeout ms> "
    "[method=icmp|udp|tcp] [port=1..65535], or send <id> and the same";
// The largest number of 19 digits. It is below 2^64 - 1 (20 digits), so any id of permitted length
// fits. An id given to sendLine or taggedLine must not exceed it, or the parser at the other end
// refuses the line.
constexpr std::uint64_t kLargestId = 9999999999999999999u;

// Decimal digits only: no sign, no blanks, no overflow.
std::optional<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t max) {
    // Up to 19 digits cannot overflow 64 bits. Leading zeros count towards the length: "007" is 7,
    // but twenty zeros are refused.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end is compared too: "12x" would otherwise pass as 12.
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// The rest of a line that starts with word and one blank (or is word alone).
std::optional<std::string_view> textAfter(std::string_view line, std::string_view word) {
    if (!line.starts_with(word)) return std::nullopt;
    line.remove_prefix(word.size());
    if (line.empty()) return line;
    // The word must end here: "errors" is not "error". One blank alone is taken off, so further
    // blanks belong to the text.
    if (line[0] != ' ') return std::nullopt;
    return line.substr(1);
}

// The text that follows word, unescaped; nothing when the line is of another word or the text
// is malformed.
std::optional<std::string> escapedTextAfter(std::string_view line, std::string_view word) {
    const auto text = textAfter(line, word);
    if (!text) return std::nullopt;
    return core::unescapeControls(*text);
}

// Read in both directions, by kindWord and kindOfWord. A kind without a row would be written as an
// empty word, and parseReplyLine would then refuse the whole line.
constexpr std::pair<AnswerKind, std::string_view> kKindWords[] = {
    {AnswerKind::EchoReply, "echo-reply"},
    {AnswerKind::TimeExceeded, "time-exceeded"},
    {AnswerKind::Unreachable, "unreachable"},
    {AnswerKind::PortUnreachable, "port-unreachable"},
    {AnswerKind::PacketTooBig, "packet-too-big"},
    {AnswerKind::ParameterProblem, "parameter-problem"},
    {AnswerKind::SynAck, "syn-ack"},
    {AnswerKind::Reset, "reset"},
    {AnswerKind::UdpReply, "udp-reply"},
};

constexpr std::pair<ProbeMethod, std::string_view> kMethodWords[] = {
    {ProbeMethod::Icmp, "icmp"},
    {ProbeMethod::Udp, "udp"},
    {ProbeMethod::Tcp, "tcp"},
};

std::optional<AnswerKind> kindOfWord(std::string_view word) {
    for (const auto& [kind, each] : kKindWords) {
        if (each == word) return kind;
    }
    return std::nullopt;
}

std::optional<std::string> refusedV4(std::uint32_t destination) {
    // The address is in network byte order, so its first byte in memory is the first octet on any
    // host.
    const auto first = reinterpret_cast<const unsigned char*>(&destination)[0];
    const char* what = nullptr;
    // Tested before the ranges, as 255 would otherwise be reported as reserved. All ones reads the
    // same in either byte order.
    if (destination == 0xFFFFFFFFu)
        what = "it is the broadcast address";
    else if (first == 0)
        what = "0.0.0.0/8 means this network";
    else if (first >= 224 && first <= 239)
        what = "224.0.0.0/4 is multicast";
    else if (first >= 240)
        what = "240.0.0.0/4 is reserved";
    if (!what) return std::nullopt;
    return core::dottedText(destination) + " is not a unicast address (" + what + ")";
}

// The fields after the request's first word (and a send's id), and the options that are not
// the default.
std::string requestFields(const ProbeRequest& request) {
    std::string fields = std::to_string(request.ttl) + ' ' + core::ipText(request.destination) +
                         ' ' + std::to_string(request.dataSize) + ' ' +
                         std::to_string(request.timeout.count());
    if (request.method != ProbeMethod::Icmp)
        fields += " method=" + std::string(methodWord(request.method));
    if (request.port != 0) fields += " port=" + std::to_string(request.port);
    return fields;
}

// An option word, name=value, into request; the reason when it is not one.
std::optional<std::string> parseOption(std::string_view word, ProbeRequest& request) {
    // Split at the first '=': "port=80=1" has the value "80=1", which parseDecimal refuses. A
    // repeated option overwrites the earlier one. Whether port suits the method is left to
    // parseRequest, because the options come in any order.
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) return kRequestShape;
    const std::string_view name = word.substr(0, equals);
    const std::string_view value = word.substr(equals + 1);
    if (name == "method") {
        const auto method = parseMethod(value);
        if (!method) return "method must be icmp, udp or tcp";
        request.method = *method;
        return std::nullopt;
    }
    if (name == "port") {
        const auto port = parseDecimal(value, 65535);
        if (!port || *port == 0) return "port must be 1..65535";
        request.port = static_cast<std::uint16_t>(*port);
        return std::nullopt;
    }
    return "unknown option " + std::string(name);
}

}  // namespace

std::optional<HelperArguments> parseArguments(std::span<const std::string_view> args) {
    HelperArguments parsed;
    bool socket = false, method = false;
    for (std::string_view arg : args) {
        // Each option is taken once. A second one fails this test and the next, and so ends in the
        // refusal below, as an unknown argument does.
        if (arg.starts_with("--socket=") && !socket) {
            socket = true;
            // Both prefixes, "--socket=" and "--method=", are 9 characters long.
            arg.remove_prefix(9);
            if (arg == "ping")
                parsed.socket = SocketChoice::Ping;
            else if (arg == "raw")
                parsed.socket = SocketChoice::Raw;
            else if (arg != "auto")
                return std::nullopt;
        } else if (arg.starts_with("--method=") && !method) {
            method = true;
            const auto chosen = parseMethod(arg.substr(9));
            if (!chosen) return std::nullopt;
            parsed.method = *chosen;
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

std::string_view methodWord(ProbeMethod method) {
    for (const auto& [each, word] : kMethodWords) {
        if (each == method) return word;
    }
    // Reached only by a value that has no row in the table.
    return {};
}

std::optional<ProbeMethod> parseMethod(std::string_view word) {
    for (const auto& [method, each] : kMethodWords) {
        if (each == word) return method;
    }
    return std::nullopt;
}

std::uint16_t defaultPort(ProbeMethod method) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // method added without a port.
    switch (method) {
        case ProbeMethod::Udp:
            return 33434;
        case ProbeMethod::Tcp:
            return 80;
        case ProbeMethod::Icmp:
            break;
    }
    return 0;
}

std::string requestLine(const ProbeRequest& request) { return "probe " + requestFields(request); }

std::string sendLine(std::uint64_t id, const ProbeRequest& request) {
    return "send " + std::to_string(id) + ' ' + requestFields(request);
}

ParsedRequest parseRequest(std::string_view line) {
    auto words = core::splitWords(line, " \t\r\n");
    ParsedRequest parsed;
    // Returns a copy of parsed as it stands: with the tag if one was read by then, and without a
    // request, which is set only at the very end.
    const auto refuse = [&parsed](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    if (words.empty() || (words[0] != "probe" && words[0] != "send")) return refuse(kRequestShape);
    std::size_t first = 1;  // the first of the probe's fields
    if (words[0] == "send") {
        if (words.size() < 2) return refuse(kRequestShape);
        // Read before the other fields, so that a later refusal carries the id: "send 12" alone
        // fails for its shape with tag 12, while "send x" fails with no tag.
        parsed.tag = parseDecimal(words[1], kLargestId);
        if (!parsed.tag) return refuse("id must be a decimal number of up to 19 digits");
        first = 2;
    }
    // Four fields are required after the first word or the id: at least 5 words for probe, 6 for
    // send.
    if (words.size() < first + 4) return refuse(kRequestShape);
    ProbeRequest request;
    const auto ttl = parseDecimal(words[first], 255);
    if (!ttl || *ttl == 0) return refuse("ttl must be 1..255");
    request.ttl = static_cast<std::uint8_t>(*ttl);
    const auto destination = core::parseIpAddress(words[first + 1]);
    if (!destination) return refuse("destination must be an IPv4 or IPv6 address");
    request.destination = *destination;
    // The limits in this message and the timeout's are written out, as is the size in
    // kRequestShape; they must follow kMaxDataSize and kMaxTimeout when those change.
    const auto size = parseDecimal(words[first + 2], kMaxDataSize);
    if (!size) return refuse("data size must be 0..65000");
    request.dataSize = static_cast<std::size_t>(*size);
    const auto timeout =
        parseDecimal(words[first + 3], static_cast<std::uint64_t>(kMaxTimeout.count()));
    if (!timeout) return refuse("timeout must be 0..600000 ms");
    request.timeout = std::chrono::milliseconds(*timeout);
    for (std::size_t w = first + 4; w < words.size(); ++w)
        if (const auto why = parseOption(words[w], request)) return refuse(*why);
    // Checked once all options are read, so "port=80 method=tcp" is accepted in that order. A port
    // without a method is refused, as the method is then ICMP. A missing port stays 0 here; the
    // default is not filled in.
    if (request.method == ProbeMethod::Icmp && request.port != 0)
        return refuse("port is for udp and tcp probes");
    parsed.request = request;
    return parsed;
}

// Moves bytes from buffer_ (begin_ to end_ are unread) to partial_ until an LF or the end of the
// input. Several lines from one read are handed out one per call, and a line spread over several
// reads gathers in partial_.
LineRead RequestReader::next(std::string& line) {
    // The line read so far goes out whole, and the reader starts the next one.
    const auto complete = [this, &line] {
        line = std::move(partial_);
        // A moved-from string has no certain content, so it is cleared before the next line is
        // appended.
        partial_.clear();
        return std::exchange(tooLong_, false) ? LineRead::TooLong : LineRead::Line;
    };
    for (;;) {
        if (begin_ == end_) {
            // Once the end is seen, read_ is not called again.
            const long got = ended_ ? 0 : read_(buffer_, sizeof buffer_);
            // kNothingYet is negative, so it must be tested before the end of input below.
            // partial_ and tooLong_ stay as they are for the next call.
            if (got == kNothingYet) return LineRead::Waiting;
            if (got <= 0) {
                ended_ = true;
                // A last line without an LF is still handed out; the call after it finds nothing
                // left and returns End.
                if (!tooLong_ && partial_.empty()) return LineRead::End;
                return complete();
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        const char* from = buffer_ + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        const std::size_t taken = lf ? static_cast<std::size_t>(lf - from) : end_ - begin_;
        // The space left up to the limit. With 250 bytes held and 10 more taken, 5 are appended
        // and the line becomes too long, so partial_ never grows past 255 bytes, however long the
        // input line is.
        const std::size_t room = kMaxRequestLine - std::min(partial_.size(), kMaxRequestLine);
        partial_.append(from, std::min(taken, room));
        tooLong_ = tooLong_ || taken > room;
        // Skips all that was taken, also what was not kept, so the rest of an overlong line is not
        // read as a new request.
        begin_ += taken;
        if (lf) {
            ++begin_;
            return complete();
        }
    }
}

std::optional<std::string> refusedDestination(const core::IpAddress& destination) {
    if (destination.family == core::IpFamily::V4) return refusedV4(destination.v4Address());
    const auto& bytes = destination.bytes;
    const std::string text = core::ipText(destination);
    const auto zeroUpTo = [&bytes](std::size_t end) {
        return std::all_of(bytes.begin(), bytes.begin() + end, [](auto b) { return b == 0; });
    };
    // Only all 16 bytes zero count: the loopback address ::1 passes this and the tests below.
    if (zeroUpTo(16)) return text + " is not a unicast address (it is the unspecified address)";
    if (bytes[0] == 0xff) return text + " is not a unicast address (ff00::/8 is multicast)";
    // ::ffff:0:0/96 stands for an IPv4 host, which no ICMPv6 probe reaches.
    if (zeroUpTo(10) && bytes[10] == 0xff && bytes[11] == 0xff) {
        std::uint32_t v4 = 0;
        std::memcpy(&v4, bytes.data() + 12, sizeof v4);
        return text + " is an IPv4-mapped address (trace " + core::dottedText(v4) + " instead)";
    }
    // Every link has the same fe80::/64, so the kernel cannot tell which one is meant.
    if (core::isLinkLocalV6(destination) && destination.scope.empty())
        return text + " is a link-local address: add its interface, as in " + text + "%eth0";
    return std::nullopt;
}

std::string readyLine(std::string_view socket) { return "ready " + std::string(socket); }

// The client reads one line per answer: a text's line breaks travel escaped.
std::string errorLine(std::string_view text) { return "error " + core::escapeControls(text); }

std::string unsentLine(std::string_view reason) { return "unsent " + core::escapeControls(reason); }

std::string_view kindWord(AnswerKind kind) {
    for (const auto& [each, word] : kKindWords) {
        if (each == kind) return word;
    }
    return {};
}

std::string replyLine(const std::optional<HopAnswer>& answer, std::chrono::microseconds roundTrip) {
    if (!answer) return "none";
    return "reply " + core::ipText(answer->from) + ' ' + std::to_string(roundTrip.count()) + ' ' +
           std::string(kindWord(answer->kind)) + ' ' + std::to_string(answer->type) + ' ' +
           std::to_string(answer->code) + ' ' + std::to_string(answer->mtu);
}

ReadyReply parseReadyLine(std::string_view line) {
    const auto words = core::splitWords(line, " \t\r\n");
    if (words.size() == 2 && words[0] == "ready" &&
        (words[1] == "ping" || words[1] == "raw" || words[1] == "udp")) {
        return {true, std::string(words[1]), {}};
    }
    // An error line gives its reason; any other line, such as "ready" with an unknown socket,
    // gives an empty one.
    return {false, {}, escapedTextAfter(line, "error").value_or("")};
}

std::string taggedLine(std::uint64_t id, std::string_view answer) {
    return std::to_string(id) + ' ' + std::string(answer);
}

std::optional<TaggedReply> parseTaggedLine(std::string_view line) {
    // Only the first blank separates the id, so a reason with blanks stays whole. "7 none" is id 7
    // with a silent reply; an untagged "reply ..." fails because "reply" is no number.
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const auto id = parseDecimal(line.substr(0, blank), kLargestId);
    if (!id) return std::nullopt;
    const auto reply = parseReplyLine(line.substr(blank + 1));
    if (!reply) return std::nullopt;
    return TaggedReply{*id, *reply};
}

std::optional<ProbeReply> parseReplyLine(std::string_view line) {
    using Kind = ProbeReply::Kind;
    // The two lines with free text are tried before the split into words, which would lose the
    // exact blanks in the reason. If the text is malformed, the line falls through and is refused
    // below.
    if (const auto why = escapedTextAfter(line, "unsent"))
        return ProbeReply{Kind::Unsent, {}, {}, *why};
    if (const auto why = escapedTextAfter(line, "error"))
        return ProbeReply{Kind::Refused, {}, {}, *why};
    const auto words = core::splitWords(line, " \t\r\n");
    // A default ProbeReply is Silent.
    if (words.size() == 1 && words[0] == "none") return ProbeReply{};
    if (words.size() != 7 || words[0] != "reply") return std::nullopt;
    const auto from = core::parseIpAddress(words[1]);
    // About 10,000 seconds in microseconds, well above the longest timeout of 600 seconds.
    const auto micros = parseDecimal(words[2], 9999999999);
    const auto kind = kindOfWord(words[3]);
    // The bounds on type, code and MTU are those of their fields, so the casts below cannot cut a
    // value short. One bad field discards the whole line.
    const auto type = parseDecimal(words[4], 255);
    const auto code = parseDecimal(words[5], 255);
    const auto mtu = parseDecimal(words[6], 0xffffffff);
    if (!from || !micros || !kind || !type || !code || !mtu) return std::nullopt;
    const HopAnswer answer{*from, *kind, static_cast<std::uint8_t>(*type),
                           static_cast<std::uint8_t>(*code), static_cast<std::uint32_t>(*mtu)};
    return ProbeReply{Kind::Answered, answer, std::chrono::microseconds(*micros), {}};
}

std::string permissionAdvice(std::string_view helperPath) {
    // Each command on a line of its own, set apart by two blanks, so that it is shown whole.
    return "ICMP is not permitted for this user. Either let the ICMP helper send it:\r\n"
           "  sudo setcap cap_net_raw+ep " +
           std::string(helperPath) +
           "\r\n"
           "or permit ICMP for every user of this computer, over IPv4 and IPv6 alike (until it "
           "restarts):\r\n"
           "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"";
}

std::string rawPermissionAdvice(std::string_view helperPath) {
    // The sysctl of permissionAdvice is not offered here: ping_group_range governs ICMP datagram
    // sockets, not raw ones.
    return "TCP SYN probes need a raw socket, which this user may not open. Let the probe helper "
           "open one:\r\n"
           "  sudo setcap cap_net_raw+ep " +
           std::string(helperPath);
}

}  // namespace probe

// The helper's line protocol, both ends: its arguments, the request line and the lines it writes
// back, each with the parser the other end uses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/ip_address.h"
#include "trace/probe/answer_table.h"
#include "trace/probe/probe_match.h"

namespace probe {

enum class SocketChoice { Auto, Ping, Raw };

inline constexpr std::size_t kMaxDataSize = 65000;
// Longer than any valid request; anything beyond is refused, not buffered.
inline constexpr std::size_t kMaxRequestLine = 255;
// Bounds one wait, so a mistaken request cannot leave the helper deaf for long.
inline constexpr std::chrono::milliseconds kMaxTimeout{600000};

struct ProbeRequest {
    std::uint8_t ttl = 0;  // the hop limit, for IPv6
    core::IpAddress destination;
    std::size_t dataSize = 0;
    std::chrono::milliseconds timeout{0};
    // How a probe is sent; a request names it as an option, "method=icmp" (the default),
    // "method=udp" or "method=tcp".
    ProbeMethod method = ProbeMethod::Icmp;
    // UDP's and TCP's destination port, "port=N"; 0 for the method's default (defaultPort).
    std::uint16_t port = 0;
    friend bool operator==(const ProbeRequest&, const ProbeRequest&) = default;
};

// A request, or why the line was refused (text for an "error" line). tag is the id of a send
// request, also of one refused once its id could be read, so that its error goes to it.
struct ParsedRequest {
    std::optional<ProbeRequest> request;
    std::string error;
    std::optional<std::uint64_t> tag;
};

// More probes than this out at once are refused: each answer is matched against all of them.
inline constexpr std::size_t kMaxInFlight = 4096;

// What the helper is started for: the kind of ICMP socket, and the method whose sockets it opens
// before it gives up its privileges, the only one it then sends.
struct HelperArguments {
    SocketChoice socket = SocketChoice::Auto;
    ProbeMethod method = ProbeMethod::Icmp;
    friend bool operator==(const HelperArguments&, const HelperArguments&) = default;
};

// `[--socket=auto|ping|raw] [--method=icmp|udp|tcp]`, the arguments after the program name, in
// any order; nothing when they are wrong.
std::optional<HelperArguments> parseArguments(std::span<const std::string_view> args);
inline constexpr const char* kUsage =
    "usage: ostrelle-probe [--socket=auto|ping|raw] [--method=icmp|udp|tcp]";

// "icmp", "udp", "tcp", and back.
std::string_view methodWord(ProbeMethod method);
std::optional<ProbeMethod> parseMethod(std::string_view word);

// The destination port of a method's probes unless one is asked for: UDP's of classic
// traceroute, TCP's of the web; 0 for ICMP, which has none.
std::uint16_t defaultPort(ProbeMethod method);

// `probe <ttl 1..255> <IPv4 or IPv6 address> <data size 0..65000> <timeout ms> [option...]`,
// blanks between (a trailing line break is a blank); an IPv6 address in its RFC 5952 text, with
// its zone; options as name=value. Answered before the next request line is read.
std::string requestLine(const ProbeRequest& request);
// `send <id> <ttl> ...` as above, id a decimal number of up to 19 digits that its answer carries:
// the helper reads on at once, and answers each send as its answer comes, in any order.
std::string sendLine(std::uint64_t id, const ProbeRequest& request);
ParsedRequest parseRequest(std::string_view line);

enum class LineRead { Line, TooLong, Waiting, End };

// The request lines of an input, read through read (bytes read; kNothingYet when a read would
// wait; 0 or less at its end) only when no line is left in the buffer, so the caller knows
// each read may have to wait.
class RequestReader {
  public:
    using Read = std::function<long(char* buffer, std::size_t size)>;
    static constexpr long kNothingYet = -2;
    explicit RequestReader(Read read) : read_(std::move(read)) {}

    // The next line without its LF, every byte counted (a NUL too). A line of more than
    // kMaxRequestLine bytes is read to its end and comes back as TooLong, whole. Waiting: no
    // whole line yet, what came of it is kept for the next call.
    LineRead next(std::string& line);
    // Bytes read and not yet handed out: a line may be whole without another read.
    bool buffered() const { return begin_ != end_; }

  private:
    Read read_;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    std::string partial_;  // the line being read
    bool tooLong_ = false;
};

// Why a probe to destination is not sent: it is no unicast address, so no single host would
// answer it, or an address an ICMPv6 probe cannot reach as written. Nothing for an address that
// may be probed.
std::optional<std::string> refusedDestination(const core::IpAddress& destination);

// An answer as the helper reports it: the node that sent it, its kind (answer_table.h), the ICMP
// type and code (of ICMPv6 when it came over IPv6) and, for a PacketTooBig, the MTU the node gave.
struct HopAnswer {
    core::IpAddress from;
    AnswerKind kind = AnswerKind::EchoReply;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint32_t mtu = 0;
    friend bool operator==(const HopAnswer&, const HopAnswer&) = default;
};

// A kind as its line writes it: "echo-reply", "time-exceeded", "unreachable",
// "port-unreachable", "packet-too-big", "parameter-problem", "syn-ack", "reset", "udp-reply".
std::string_view kindWord(AnswerKind kind);

// The lines the helper writes, without the line break. A text in one travels escaped
// (core::escapeControls), so its own line breaks reach the client.
std::string readyLine(std::string_view socket);
std::string errorLine(std::string_view text);
std::string replyLine(const std::optional<HopAnswer>& answer, std::chrono::microseconds roundTrip);
// The request could not be sent at all (no route, a broadcast): reason is for the user.
std::string unsentLine(std::string_view reason);

// The answer to a send request: its id, a blank, and a line of the shape that answers a probe
// request.
std::string taggedLine(std::uint64_t id, std::string_view answer);

// The helper's first line: "ready <socket>" with the socket its probes leave through ("ping" or
// "raw" for ICMP, "udp" for UDP, "raw" for TCP), or "error <why>" when it opened nothing.
struct ReadyReply {
    bool ready = false;
    std::string socket;  // when ready
    std::string error;   // when not ready: the helper's reason, empty for a line of no shape
    friend bool operator==(const ReadyReply&, const ReadyReply&) = default;
};
ReadyReply parseReadyLine(std::string_view line);

// The line that answers one request.
struct ProbeReply {
    enum class Kind {
        Answered,  // "reply <from> <rtt us> <kind> <type> <code> <mtu>", mtu 0 unless too big
        Silent,    // "none": nothing came back in time
        Unsent,    // "unsent <why>": the request could not be sent
        Refused,   // "error <why>": the request line was not understood
    };
    Kind kind = Kind::Silent;
    HopAnswer answer;                        // when answered
    std::chrono::microseconds roundTrip{0};  // when answered
    std::string text;                        // the reason of an unsent or refused request
    friend bool operator==(const ProbeReply&, const ProbeReply&) = default;
};
// Nothing for a line of no known shape.
std::optional<ProbeReply> parseReplyLine(std::string_view line);

struct TaggedReply {
    std::uint64_t id = 0;
    ProbeReply reply;
    friend bool operator==(const TaggedReply&, const TaggedReply&) = default;
};
// A send request's answer; nothing for a line of another shape (an untagged one included).
std::optional<TaggedReply> parseTaggedLine(std::string_view line);

// What a user who may not send ICMP should do, naming this helper by its absolute path. The
// same two remedies let it send ICMPv6.
std::string permissionAdvice(std::string_view helperPath);
// The same for TCP SYNs, which only a raw socket sends: the capability alone helps.
std::string rawPermissionAdvice(std::string_view helperPath);

}  // namespace probe

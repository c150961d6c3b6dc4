// The route report's texts: header, hop lines, their time column and names, the closing lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "trace/trace_report.h"

namespace trace {

// "<10 ms" below 10, "*" above 1200, else the digits and " ms".
std::string timeColumn(std::int32_t roundTripTime);
// "Hop #", TAB, TTL, TAB, time column, TAB, address, CR LF.
std::string hopLine(int ttl, std::int32_t roundTripTime, const std::string& address);
// The line of a TTL that stayed silent through every attempt.
std::string timedOutLine(int ttl);
// What a hop's name adds to its line: " (name)", the name cut to kLongestHopName characters and
// kept to one line.
std::string hopNameText(const std::string& name);
// As long as a DNS name can be.
inline constexpr std::size_t kLongestHopName = 253;
// "Tracing Route to <host as typed>:" and an empty line; for UDP and TCP probes the method and
// port follow the host: "Tracing Route to <host> with UDP to port 33434:".
std::string reportHeader(const std::string& hostText, const ReportProbe& probe);

inline constexpr const char* kCompletionLine = "\r\nTrace Route Complete";
inline constexpr const char* kUnreachableLine = "\r\nDestination unreachable.";
// The end of a trace whose probe was too large for a link on the way (ICMPv6 packet too big,
// IPv4 fragmentation needed), with the MTU the router gave; 0 when it gave none.
std::string packetTooBigLine(std::uint32_t mtu);
// The end of a trace whose probe a node could not process, naming the probe.
std::string parameterProblemLine(const ReportProbe& probe);
// What a stopped trace says after its last line; alone, it is the whole report of a trace stopped
// before its header.
inline constexpr const char* kStoppedText = "Trace stopped.";

}  // namespace trace

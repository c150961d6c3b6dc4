// Builds the route report's lines.
#include "trace/hop_report.h"

#include "core/text.h"

namespace trace {

std::string timeColumn(std::int32_t roundTripTime) {
    // Negative values land here too; 10 itself prints as "10 ms", 1200 as "1200 ms" and 1201 as
    // "*".
    if (roundTripTime < 10) return "<10 ms";
    if (roundTripTime > 1200) return "*";
    return std::to_string(roundTripTime) + " ms";
}

std::string hopLine(int ttl, std::int32_t roundTripTime, const std::string& address) {
    return "Hop #\t" + std::to_string(ttl) + "\t" + timeColumn(roundTripTime) + "\t" + address +
           "\r\n";
}

// The star takes the time column's place and the message the address's, so the tabs line up with
// those of hopLine.
std::string timedOutLine(int ttl) {
    return "Hop #\t" + std::to_string(ttl) + "\t*\tRequest timed out.\r\n";
}

std::string hopNameText(const std::string& name) {
    return " (" + core::oneLineText(name, kLongestHopName) + ")";
}

std::string packetTooBigLine(std::uint32_t mtu) {
    if (mtu == 0) return "\r\nPacket too big: the router did not say what size it passes.";
    return "\r\nPacket too big: the router passes packets of at most " + std::to_string(mtu) +
           " bytes.";
}

namespace {

// "UDP", "TCP SYN", as the View menu names them; empty for ICMP.
std::string probeName(const ReportProbe& probe) {
    if (probe.method == "udp") return "UDP";
    if (probe.method == "tcp") return "TCP SYN";
    return {};
}

}  // namespace

std::string reportHeader(const std::string& hostText, const ReportProbe& probe) {
    const std::string name = probeName(probe);
    const std::string how =
        name.empty() ? "" : " with " + name + " to port " + std::to_string(probe.port.value_or(0));
    return "Tracing Route to " + hostText + how + ":\r\n\r\n";
}

std::string parameterProblemLine(const ReportProbe& probe) {
    const std::string name = probeName(probe);
    return "\r\nParameter problem: a node could not process the " +
           (name.empty() ? std::string("echo request") : name + " probe") + "'s header.";
}

}  // namespace trace

// Builds the route report's lines.
#include "trace/hop_report.h"

#include "core/text.h"

namespace trace {

std::string timeColumn(std::int32_t roundTripTime) {
    if (roundTripTime < 10) return "<10 ms";
    if (roundTripTime > 1200) return "*";
    return std::to_string(roundTripTime) + " ms";
}

std::string hopLine(int ttl, std::int32_t roundTripTime, const std::string& address) {
    return "Hop #\t" + std::to_string(ttl) + "\t" + timeColumn(roundTripTime) + "\t" + address +
           "\r\n";
}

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

std::string reportHeader(const std::string& hostText) {
    return "Tracing Route to " + hostText + ":\r\n\r\n";
}

}  // namespace trace

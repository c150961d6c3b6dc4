// CSV rows from a trace's report, quoted as RFC 4180 says.
#include "trace/report_csv.h"

#include <cstdio>

#include "trace/module1.h"

namespace trace {

namespace {

// A field with a comma, a quote or a line break in it is quoted, its quotes doubled.
std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    // For example a"b,c becomes "a""b,c", while text with none of these characters, empty text
    // included, was returned bare above.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The buffer's size bounds the result: a longer number would be cut to 31 characters, not written
// past the end.
std::string number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Microseconds in, milliseconds out: 1234 becomes 1.234.
std::string ms(double us) { return number(us / 1000.0, 3); }

}  // namespace

// A report without hops gives the header row alone.
std::string reportCsv(const TraceReport& report) {
    std::string csv =
        "ttl,address,name,sent,received,loss_pct,last_ms,avg_ms,best_ms,worst_ms,stdev_ms,jitter_"
        "ms\r\n";
    for (const ReportHop& hop : report.hops) {
        const std::string lead = std::to_string(hop.ttl) + ",";
        const std::string sent = std::to_string(hop.sent);
        if (hop.hosts.empty()) {
            // A silent TTL still fills all twelve columns: ttl 4 with 3 probes sent gives
            // 4,,,3,0,100.00 and then six commas for the empty times. A new column needs one more
            // comma here, besides its heading and its value in the host rows.
            csv += lead + ",," + sent + ",0," + number(100.0, 2) + ",,,,,,\r\n";
            continue;
        }
        for (const ReportHost& host : hop.hosts) {
            const RoundTrips& rtt = host.roundTrips;
            // Several hosts of one TTL each get a row with the hop's whole sent count, so a host's
            // loss is measured against all the hop's probes, including those another host
            // answered.
            csv += lead + field(Module1::AddressToText(host.address)) + "," + field(host.name) +
                   "," + sent + "," + std::to_string(rtt.count()) + "," +
                   number(lossPercent(hop.sent, rtt.count()), 2) + "," +
                   ms(static_cast<double>(rtt.last().count())) + "," + ms(rtt.meanUs()) + "," +
                   ms(static_cast<double>(rtt.best().count())) + "," +
                   ms(static_cast<double>(rtt.worst().count())) + "," + ms(rtt.stdevUs()) + "," +
                   ms(rtt.jitterUs()) + "\r\n";
        }
    }
    return csv;
}

}  // namespace trace

// A trace's lines from its report, and the rounds' table.
#include "trace/report_text.h"

#include <algorithm>
#include <cstdio>

#include "trace/hop_report.h"
#include "trace/module1.h"
#include "trace/trace_driver.h"

namespace trace {

namespace {

// The text as a file breaks its lines.
std::string withLineFeeds(std::string text) {
    // Only a CR right before an LF is removed; a lone one stays. Each search starts again from the
    // front, so "\r\r\n" also ends up as "\n", and the loop ends because every pass shortens the
    // text.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

std::string hostText(const ReportHost& host) {
    std::string text = Module1::AddressToText(host.address);
    if (!host.name.empty()) text += hopNameText(host.name);
    return text;
}

// What the trace wrote: a line per answered TTL, and for a TTL that stayed silent through every
// attempt its timed-out line; then how it ended.
std::string traceLines(const TraceReport& report) {
    // A trace stopped before its header says so alone.
    if (report.rounds == 0) return report.end.kind == EndKind::Stopped ? kStoppedText : "";
    // The lines are put together with their CR LF breaks, and these are converted once, at the
    // return.
    std::string text = reportHeader(report.target.input, report.probe);
    for (const ReportHop& hop : report.hops) {
        if (!hop.hosts.empty()) {
            // Only the first host of a TTL is shown in this form; the rounds' table lists them
            // all.
            const ReportHost& host = hop.hosts.front();
            text += hopLine(hop.ttl, wholeMilliseconds(host.roundTrips.last()),
                            Module1::AddressToText(host.address));
            // The name goes in before the line's last two characters, its CR LF. Converting the
            // breaks any earlier would put it one character too far left.
            if (!host.name.empty()) text.insert(text.size() - 2, hopNameText(host.name));
        } else if (hop.sent >= static_cast<std::uint32_t>(kSilentAttempts)) {
            // A silent TTL with fewer than kSilentAttempts probes sent gets no line at all.
            text += timedOutLine(hop.ttl);
        }
    }
    // The kind has one value, so at most one of these endings is added; a kind not listed here
    // adds nothing.
    if (report.end.kind == EndKind::Reached) text += kCompletionLine;
    if (report.end.kind == EndKind::Unreachable) text += kUnreachableLine;
    if (report.end.kind == EndKind::PacketTooBig) text += packetTooBigLine(report.end.mtu);
    if (report.end.kind == EndKind::ParameterProblem) text += parameterProblemLine(report.probe);
    if (report.end.kind == EndKind::Stopped) text += std::string("\r\n") + kStoppedText;
    return withLineFeeds(std::move(text));
}

std::string milliseconds(double us) {
    char text[32];
    // 1234 us becomes "1.23".
    std::snprintf(text, sizeof text, "%.2f", us / 1000.0);
    return text;
}

// Characters, as a terminal lines them up: UTF-8 bytes that start one.
std::size_t widthOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "é", the bytes C3 A9,
        // counts as one.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Fills up by characters, where a printf width would count bytes and push names with accents out
// of line. Text already as wide as the column is returned whole, never cut, so the rest of its row
// moves right.
std::string padded(std::string text, std::size_t width, bool right) {
    const std::size_t has = widthOf(text);
    if (has >= width) return text;
    const std::string pad(width - has, ' ');
    return right ? pad + text : text + pad;
}

// Loss%, Snt, Rcv, Last, Avg, Best, Wrst, StDev, Jttr after the host column.
constexpr std::size_t kWidths[] = {7, 6, 6, 8, 8, 8, 8, 8, 8};
// Headings, widths and the figures of a host's row are matched by position alone. A new column
// needs an entry at the same place in all three.
constexpr const char* kHeadings[] = {"Loss%", "Snt",  "Rcv",   "Last", "Avg",
                                     "Best",  "Wrst", "StDev", "Jttr"};

// Rounds: a line per TTL and answering host, as monitors print their report.
std::string roundsTable(const TraceReport& report) {
    struct Row {
        std::string host;
        std::vector<std::string> figures;
    };
    // The rows are collected before anything is printed because the host column is as wide as its
    // longest entry.
    std::vector<Row> rows;
    for (const ReportHop& hop : report.hops) {
        char ttl[16];
        // TTL 5 gives "  5.|-- ", eight characters, as long as the blank prefix that further hosts
        // of the same TTL get below.
        std::snprintf(ttl, sizeof ttl, "%3d.|-- ", hop.ttl);
        const std::string sent = std::to_string(hop.sent);
        if (hop.hosts.empty()) {
            // Only three figures: the printing loop runs over what a row has, so the time columns
            // stay blank.
            rows.push_back({std::string(ttl) + "???", {"100.0%", sent, "0"}});
            continue;
        }
        for (std::size_t i = 0; i < hop.hosts.size(); ++i) {
            const ReportHost& host = hop.hosts[i];
            const RoundTrips& rtt = host.roundTrips;
            char loss[16];
            std::snprintf(loss, sizeof loss, "%.1f%%", lossPercent(hop.sent, rtt.count()));
            // The figures follow the order of kHeadings.
            rows.push_back(
                {(i == 0 ? std::string(ttl) : std::string("    |-- ")) + hostText(host),
                 {loss, sent, std::to_string(rtt.count()),
                  milliseconds(static_cast<double>(rtt.last().count())), milliseconds(rtt.meanUs()),
                  milliseconds(static_cast<double>(rtt.best().count())),
                  milliseconds(static_cast<double>(rtt.worst().count())),
                  milliseconds(rtt.stdevUs()), milliseconds(rtt.jitterUs())}});
        }
    }
    std::string title = "HOST: " + report.target.input;
    if (report.target.address) title += " (" + Module1::AddressToText(*report.target.address) + ")";
    // The title heads the host column, so it counts towards the width as well.
    std::size_t width = widthOf(title);
    for (const Row& row : rows) width = std::max(width, widthOf(row.host));

    std::string text = "Start: " + isoTime(report.started) + "\n" + padded(title, width, false);
    for (std::size_t c = 0; c < std::size(kHeadings); ++c)
        text += padded(kHeadings[c], kWidths[c], true);
    text += "\n";
    for (const Row& row : rows) {
        std::string line = padded(row.host, width, false);
        for (std::size_t c = 0; c < row.figures.size(); ++c)
            line += padded(row.figures[c], kWidths[c], true);
        text += line + "\n";
    }
    text += "End: " + isoTime(report.ended) + ", " + endKindName(report.end.kind) + ", after " +
            std::to_string(report.rounds) + (report.rounds == 1 ? " round" : " rounds");
    // A reason gets a line of its own; the last line break is added after it, so the table ends in
    // one either way.
    if (!report.end.reason.empty()) text += "\n" + report.end.reason;
    return text + "\n";
}

}  // namespace

std::string reportText(const TraceReport& report) {
    // Any source other than Trace gets the table.
    return report.source == ReportSource::Trace ? traceLines(report) : roundsTable(report);
}

}  // namespace trace

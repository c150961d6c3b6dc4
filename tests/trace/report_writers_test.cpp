// The report's writers against fixed reports: text as the window writes it and as a table, CSV
// read back by Python's csv module, JSON read back by Qt's parser.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "tests/support/python_csv.h"
#include "trace/report_csv.h"
#include "trace/report_format.h"
#include "trace/report_json.h"
#include "trace/report_text.h"
#include "trace/trace_report.h"

namespace {

using std::chrono::microseconds;
using trace::EndKind;
using trace::TraceReport;

// The parse result is dereferenced unchecked, so an address given here must be one that parses.
core::IpAddress ip(const char* text) { return *core::parseIpAddress(text); }

// A comma, a quote and text beyond ASCII, all in one name.
const std::string kAwkwardName = "r2, \"core\" Zürich–Öst";

// A trace through a router, a hop that stayed silent through all three attempts and a named
// router that answered the second, to its target.
TraceReport ipv4Trace() {
    TraceReport r;
    r.target = {"example.test", ip("192.0.2.9")};
    r.probe.size = 32;
    // The odd 120 ms matter: together with the 7345 ms added below, they put the end at a fraction
    // of .465 s, so a JSON time cut to whole seconds would not match.
    r.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1767370503120));
    r.ended = r.started + std::chrono::milliseconds(7345);
    r.end = {EndKind::Reached, ""};
    r.rounds = 1;
    r.probeSent(1);
    // 41 µs is below the text report's 10 ms floor, where it shows as "<10 ms", while CSV gives it
    // in full as 0.041.
    r.probeAnswered(1, ip("10.0.0.1"), microseconds(41));
    // Sending alone makes the hop's entry: TTL 2 ends with sent at 3 and no host, which the
    // writers show as a timed-out line, a row of blanks and an empty array.
    for (int i = 0; i < 3; ++i) r.probeSent(2);
    // Two probes and a single answer give this TTL its 50 % loss.
    r.probeSent(3);
    r.probeSent(3);
    r.probeAnswered(3, ip("10.0.2.2"), microseconds(12345));
    r.hostNamed(ip("10.0.2.2"), kAwkwardName);
    r.probeSent(4);
    // One microsecond short of 28 ms: the text has to cut it to "27 ms" where rounding would give
    // 28, and CSV keeps 27.999.
    r.probeAnswered(4, ip("192.0.2.9"), microseconds(27999));
    return r;
}

// Over IPv6, its first router reached at its link-local address.
TraceReport ipv6Trace() {
    TraceReport r;
    r.target = {"six.test", ip("2001:db8::9")};
    r.probe.size = 64;
    r.end = {EndKind::Unreachable, ""};
    r.rounds = 1;
    r.probeSent(1);
    // The zone after the percent sign is part of the address and has to come through in text, CSV
    // and JSON alike.
    r.probeAnswered(1, ip("fe80::2%east"), microseconds(1500));
    r.probeSent(2);
    // The last microsecond value below 10 ms, so it still has to show as "<10 ms".
    r.probeAnswered(2, ip("2001:db8:2::2"), microseconds(9999));
    return r;
}

// Ten rounds: TTL 2 answered by two routers in turn (load balancing), TTL 3 never.
TraceReport rounds() {
    TraceReport r;
    r.source = trace::ReportSource::Monitor;
    r.target = {"example.test", ip("192.0.2.9")};
    r.probe.size = 32;
    r.end = {EndKind::Stopped, ""};
    r.rounds = 10;
    for (int round = 0; round < 10; ++round) {
        r.probeSent(1);
        // Climbs evenly from 100 to 280 µs: mean 190, steps of 20, and a deviation of 20 *
        // sqrt(8.25), about 57 µs, which the table rounds to 0.06 ms.
        r.probeAnswered(1, ip("10.0.0.1"), microseconds(100 + 20 * round));
        r.probeSent(2);
        // Rounds 0 to 5 go to the first router, 6 to 8 to the second with 3, 4 and 5 ms, and round
        // 9 gets no answer. The TTL so has 9 of 10 received, though its hosts have 6 and 3.
        if (round < 6)
            r.probeAnswered(2, ip("10.0.1.2"), microseconds(2000));
        else if (round < 9)
            r.probeAnswered(2, ip("10.0.1.3"), microseconds(3000 + 1000 * (round - 6)));
        r.probeSent(3);
    }
    r.hostNamed(ip("10.0.1.3"), kAwkwardName);
    return r;
}

TEST(RoundTrips, RunningFiguresMatchTheSamples) {
    // Neither the smallest nor the largest sample comes first or last, so last, best and worst
    // cannot be mistaken for one another.
    const std::vector<int> samples = {120, 80, 95, 300, 101};
    trace::RoundTrips rtt;
    for (int us : samples) rtt.add(microseconds(us));
    double mean = 0;
    for (int us : samples) mean += us;
    mean /= samples.size();
    double squares = 0;
    for (int us : samples) squares += (us - mean) * (us - mean);

    EXPECT_EQ(rtt.count(), 5u);
    EXPECT_EQ(rtt.last(), microseconds(101));
    EXPECT_EQ(rtt.best(), microseconds(80));
    EXPECT_EQ(rtt.worst(), microseconds(300));
    EXPECT_NEAR(rtt.meanUs(), mean, 1e-9);
    // The squares are divided by the number of samples, not by one less; the expected figures in
    // the other tests rest on the same rule.
    EXPECT_NEAR(rtt.stdevUs(), std::sqrt(squares / samples.size()), 1e-9);

    // A single sample has no spread, and the deviation must be exactly zero, not a division gone
    // wrong.
    trace::RoundTrips one;
    one.add(microseconds(7));
    EXPECT_EQ(one.stdevUs(), 0.0);
    EXPECT_EQ(one.best(), one.worst());
}

TEST(TraceReport, HostsOfATtlAreKeptApartAndCounted) {
    const TraceReport r = rounds();
    ASSERT_EQ(r.hops.size(), 3u);
    EXPECT_EQ(r.hops[1].sent, 10u);
    // Received is the sum over the TTL's hosts, 6 + 3, whereas sent is counted once for the TTL as
    // a whole.
    EXPECT_EQ(r.hops[1].received(), 9u);
    ASSERT_EQ(r.hops[1].hosts.size(), 2u);
    EXPECT_EQ(r.hops[1].hosts[0].roundTrips.count(), 6u);
    EXPECT_EQ(r.hops[1].hosts[1].roundTrips.count(), 3u);
    EXPECT_TRUE(r.hops[2].hosts.empty());
    EXPECT_EQ(r.hops[2].sent, 10u);
    // A name is made fit for one line, as its hop line shows it.
    TraceReport named = ipv4Trace();
    named.hostNamed(ip("10.0.0.1"), "a\nb");
    // The line break turns into U+FFFD, three bytes in UTF-8. The literal is split because a hex
    // escape takes in every hex digit that follows, and the "b" would otherwise become part of the
    // last one.
    EXPECT_EQ(named.hops[0].hosts[0].name,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ReportText, SingleTraceIsTheReportsLines) {
    // Times are whole milliseconds, cut and not rounded, and the closing line has no line break
    // after it.
    EXPECT_EQ(trace::reportText(ipv4Trace()),
              "Tracing Route to example.test:\n\n"
              "Hop #\t1\t<10 ms\t10.0.0.1\n"
              "Hop #\t2\t*\tRequest timed out.\n"
              "Hop #\t3\t12 ms\t10.0.2.2 (" +
                  kAwkwardName +
                  ")\n"
                  "Hop #\t4\t27 ms\t192.0.2.9\n"
                  "\nTrace Route Complete");
    EXPECT_EQ(trace::reportText(ipv6Trace()),
              "Tracing Route to six.test:\n\n"
              "Hop #\t1\t<10 ms\tfe80::2%east\n"
              "Hop #\t2\t<10 ms\t2001:db8:2::2\n"
              "\nDestination unreachable.");
}

// How each end shows: only the three the report writes a line for add one.
TEST(ReportText, EndsAsTheTraceWroteThem) {
    const struct {
        EndKind kind;
        int rounds;
        std::string tail;
    } cases[] = {
        {EndKind::Reached, 1, "\n\nTrace Route Complete"},
        {EndKind::Unreachable, 1, "\n\nDestination unreachable."},
        {EndKind::TtlLimit, 1, "<10 ms\t10.0.0.1\n"},
        {EndKind::Failed, 1, "<10 ms\t10.0.0.1\n"},
        // The header was written before the first probe could not be sent.
        {EndKind::NotStarted, 1, "example.test:\n\nHop #\t1\t<10 ms\t10.0.0.1\n"},
        // Nothing at all before a probe was attempted.
        {EndKind::NotStarted, 0, ""},
        {EndKind::Stopped, 1, "<10 ms\t10.0.0.1\n\nTrace stopped."},
        // Stopped before the header: the stop alone.
        {EndKind::Stopped, 0, "Trace stopped."},
    };
    // Each case gets the same answered hop, those with no rounds too, so only the kind of end and
    // the number of rounds can make the texts differ.
    for (const auto& c : cases) {
        TraceReport r;
        r.target.input = "example.test";
        r.rounds = c.rounds;
        r.end.kind = c.kind;
        r.probeSent(1);
        r.probeAnswered(1, ip("10.0.0.1"), microseconds(900));
        EXPECT_TRUE(trace::reportText(r).ends_with(c.tail))
            << trace::endKindName(c.kind) << ": " << trace::reportText(r);
    }
    // A stop during a silent TTL's attempts: the report has no line for it yet.
    TraceReport stopped = ipv4Trace();
    stopped.end.kind = EndKind::Stopped;
    // Drops TTLs 3 and 4, leaving the silent hop as the last one, where the trace was when it was
    // stopped.
    stopped.hops.resize(2);
    // Two attempts out of the three that ipv4Trace made; with all three unanswered the hop gets
    // its "Request timed out." line.
    stopped.hops[1].sent = 2;
    EXPECT_EQ(trace::reportText(stopped),
              "Tracing Route to example.test:\n\nHop #\t1\t<10 ms\t10.0.0.1\n\nTrace stopped.");
}

// The column the last of text in line ends in, in characters.
std::size_t columnEnd(const std::string& line, const std::string& text) {
    // The text must occur in the line. The last match is taken because a heading follows the free
    // text of the target, and a figure is passed with its line cut off right behind it.
    const std::size_t at = line.rfind(text);
    const std::string& heading = text;
    std::size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "ü" takes two bytes
    // and the dash in the awkward name three, yet each counts as one column.
    for (std::size_t i = 0; i < at + heading.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++chars;
    return chars;
}

// Only text closed by a line break makes a line; a remainder after the last break is left out. The
// table's count of seven therefore also shows that its "End:" line is closed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

TEST(ReportText, RoundsAreATableWithAColumnPerFigure) {
    const std::vector<std::string> table = lines(trace::reportText(rounds()));
    // Start, headings, four rows (TTL 2 has two, one per router) and the end. The test must stop
    // here on any other count, as the rows below are read by index.
    ASSERT_EQ(table.size(), 7u) << trace::reportText(rounds());
    EXPECT_TRUE(table[0].starts_with("Start: "));
    EXPECT_TRUE(table[1].starts_with("HOST: example.test (192.0.2.9)"));
    EXPECT_TRUE(table[2].starts_with("  1.|-- 10.0.0.1 "));
    EXPECT_TRUE(table[3].starts_with("  2.|-- 10.0.1.2 "));
    // A further host of the same TTL leaves the number blank.
    EXPECT_TRUE(table[4].starts_with("    |-- 10.0.1.3 (" + kAwkwardName + ")"));
    EXPECT_TRUE(table[5].starts_with("  3.|-- ???"));
    EXPECT_TRUE(table[6].starts_with("End: ")) << table[6];
    EXPECT_TRUE(table[6].ends_with(", stopped, after 10 rounds")) << table[6];

    // Every figure ends where its heading does, the name beyond ASCII included.
    const std::string& head = table[1];
    // Jitter: TTL 1 rises by 0.02 ms a round; 10.0.1.3 by 1 ms.
    const std::vector<std::vector<std::string>> figures = {
        {"0.0%", "10", "10", "0.28", "0.19", "0.10", "0.28", "0.06", "0.02"},
        {"40.0%", "10", "6", "2.00", "2.00", "2.00", "2.00", "0.00", "0.00"},
        {"70.0%", "10", "3", "5.00", "4.00", "3.00", "5.00", "0.82", "1.00"},
        {"100.0%", "10", "0"},
    };
    // In the order of the figures above, since both are read with the same index. The silent TTL
    // stops after the third, having no times to show.
    const char* headings[] = {"Loss%", "Snt",  "Rcv",   "Last", "Avg",
                              "Best",  "Wrst", "StDev", "Jttr"};
    for (std::size_t row = 0; row < figures.size(); ++row) {
        const std::string& line = table[2 + row];
        std::size_t from = 0;  // each figure is looked for after the one before
        for (std::size_t c = 0; c < figures[row].size(); ++c) {
            // The leading space keeps a figure from matching inside a longer one, such as "0.0%"
            // within "100.0%".
            const std::string figure = " " + figures[row][c];
            const std::size_t at = line.find(figure, from);
            ASSERT_NE(at, std::string::npos) << line << " has no" << figure;
            from = at + figure.size();
            // The line is cut at the end of this figure so that columnEnd's search from the back
            // finds this one, even where equal values follow, as with the four 2.00 of TTL 2.
            EXPECT_EQ(columnEnd(line.substr(0, from), figure), columnEnd(head, headings[c]))
                << line << ": " << headings[c];
        }
    }
}

TEST(ReportCsv, ReadsBackAsARowPerTtlAndHost) {
    const std::string csv = trace::reportCsv(ipv4Trace());
    EXPECT_NE(csv.find("\r\n"), std::string::npos);  // RFC 4180's line break
    const auto rows = test::pythonCsvRows(csv);
    // A silent TTL keeps its row: address and times are empty, not zero, while its loss is 100.00.
    // Times have three decimals, so no microsecond is lost.
    const std::vector<std::vector<QString>> expected = {
        {"ttl", "address", "name", "sent", "received", "loss_pct", "last_ms", "avg_ms", "best_ms",
         "worst_ms", "stdev_ms", "jitter_ms"},
        {"1", "10.0.0.1", "", "1", "1", "0.00", "0.041", "0.041", "0.041", "0.041", "0.000",
         "0.000"},
        {"2", "", "", "3", "0", "100.00", "", "", "", "", "", ""},
        {"3", "10.0.2.2", QString::fromStdString(kAwkwardName), "2", "1", "50.00", "12.345",
         "12.345", "12.345", "12.345", "0.000", "0.000"},
        {"4", "192.0.2.9", "", "1", "1", "0.00", "27.999", "27.999", "27.999", "27.999", "0.000",
         "0.000"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(ReportCsv, SeveralHostsOfATtlAndAZonedAddress) {
    const auto rows = test::pythonCsvRows(trace::reportCsv(rounds()));
    // The header, one row for TTL 1, two for TTL 2 and one for the silent TTL 3.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], (std::vector<QString>{"2", "10.0.1.2", "", "10", "6", "40.00", "2.000",
                                             "2.000", "2.000", "2.000", "0.000", "0.000"}));
    // A host's loss is measured against all the probes of its TTL: 3 of 10 answered makes 70 %,
    // although the TTL as a whole lost only 10 %.
    EXPECT_EQ(rows[3], (std::vector<QString>{"2", "10.0.1.3", QString::fromStdString(kAwkwardName),
                                             "10", "3", "70.00", "5.000", "4.000", "3.000", "5.000",
                                             "0.816", "1.000"}));
    EXPECT_EQ(rows[4][1], "");
    EXPECT_EQ(test::pythonCsvRows(trace::reportCsv(ipv6Trace()))[1][1], "fe80::2%east");
}

QJsonObject json(const TraceReport& report) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(trace::reportJson(report)), &error);
    // Checked with EXPECT, as gtest's ASSERT can't be used in a function that returns a value. If
    // parsing fails, the object returned is empty and the caller's comparisons fail in turn.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Cuts to whole milliseconds, the precision the JSON carries, so the two can be compared for
// equality.
QDateTime timeOf(std::chrono::system_clock::time_point t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

TEST(ReportJson, OneDocumentWithTheTraceAsNumbersAndNulls) {
    const TraceReport report = ipv4Trace();
    const QJsonObject d = json(report);

    // Comparing whole objects also catches a key too many, not just a wrong or absent one.
    EXPECT_EQ(
        d["target"].toObject(),
        (QJsonObject{{"input", "example.test"}, {"address", "192.0.2.9"}, {"family", "ipv4"}}));
    EXPECT_EQ(d["probe"].toObject(),
              (QJsonObject{{"method", "icmp"}, {"size", 32}, {"port", QJsonValue::Null}}));
    // Local time with its offset, to the millisecond.
    for (const auto& [key, time] :
         {std::pair{"started", report.started}, {"ended", report.ended}}) {
        const QString text = d[key].toString();
        // The offset needs a check of its own: Qt reads a time without one as local, so the
        // comparison below would pass even if it were left out.
        EXPECT_TRUE(text.contains(QRegularExpression(R"(T\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")))
            << text.toStdString();
        EXPECT_EQ(QDateTime::fromString(text, Qt::ISODateWithMs), timeOf(time)) << key;
    }
    // No "mtu" key here, not even as null; it appears with a too-big end.
    EXPECT_EQ(d["end"].toObject(),
              (QJsonObject{{"kind", "reached"}, {"reason", QJsonValue::Null}}));
    EXPECT_EQ(d["rounds"], 1);

    const QJsonArray hops = d["hops"].toArray();
    ASSERT_EQ(hops.size(), 4);
    // A silent hop has an empty array of hosts, not null, and its loss is a number.
    EXPECT_EQ(
        hops[1].toObject(),
        (QJsonObject{
            {"ttl", 2}, {"sent", 3}, {"received", 0}, {"loss_pct", 100}, {"hosts", QJsonArray()}}));
    const QJsonObject third = hops[2].toObject();
    EXPECT_EQ(third["ttl"], 3);
    EXPECT_EQ(third["loss_pct"], 50);
    const QJsonArray hosts = third["hosts"].toArray();
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts[0].toObject(), (QJsonObject{{"address", "10.0.2.2"},
                                                {"name", QString::fromStdString(kAwkwardName)},
                                                {"sent", 2},
                                                {"received", 1},
                                                {"loss_pct", 50},
                                                {"last_ms", 12.345},
                                                {"avg_ms", 12.345},
                                                {"best_ms", 12.345},
                                                {"worst_ms", 12.345},
                                                {"stdev_ms", 0},
                                                {"jitter_ms", 0}}));
    // A host without a name gives null, where the CSV leaves the field empty.
    EXPECT_EQ(hops[0].toObject()["hosts"].toArray()[0].toObject()["name"], QJsonValue::Null);
}

TEST(ReportJson, FamilyZoneHostsOfATtlAndAnEndsReason) {
    const QJsonObject six = json(ipv6Trace());
    EXPECT_EQ(six["target"].toObject()["family"], "ipv6");
    EXPECT_EQ(six["end"].toObject()["kind"], "unreachable");
    EXPECT_EQ(six["hops"].toArray()[0].toObject()["hosts"].toArray()[0].toObject()["address"],
              "fe80::2%east");

    const QJsonObject monitor = json(rounds());
    EXPECT_EQ(monitor["rounds"], 10);
    const QJsonObject second = monitor["hops"].toArray()[1].toObject();
    EXPECT_EQ(second["received"], 9);
    // The TTL's own loss, 9 of 10 received; the 70 further down is the second router's share of
    // the same ten probes.
    EXPECT_EQ(second["loss_pct"], 10);
    const QJsonArray hosts = second["hosts"].toArray();
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts[1].toObject()["received"], 3);
    EXPECT_EQ(hosts[1].toObject()["avg_ms"], 4);
    // The deviation of 3, 4 and 5 ms is sqrt(2/3), or 0.81649...; an exact match with 0.816 needs
    // the writer to round to three decimals.
    EXPECT_EQ(hosts[1].toObject()["stdev_ms"], 0.816);
    EXPECT_EQ(hosts[1].toObject()["jitter_ms"], 1);
    EXPECT_EQ(hosts[1].toObject()["loss_pct"], 70);

    // A trace that never got an address: both address and family are null, and hops is still an
    // array, though empty.
    TraceReport unresolved;
    unresolved.target.input = "nowhere.invalid";
    unresolved.end = {EndKind::NotStarted, "Unable to resolve the host name"};
    const QJsonObject none = json(unresolved);
    EXPECT_EQ(none["target"].toObject()["address"], QJsonValue::Null);
    EXPECT_EQ(none["target"].toObject()["family"], QJsonValue::Null);
    EXPECT_EQ(none["end"].toObject(), (QJsonObject{{"kind", "not_started"},
                                                   {"reason", "Unable to resolve the host name"}}));
    EXPECT_EQ(none["rounds"], 0);
    EXPECT_EQ(none["hops"], QJsonArray());

    // A too-big end gives the size the router passes.
    TraceReport tooBig = ipv4Trace();
    tooBig.end = {EndKind::PacketTooBig, "", 1400};
    EXPECT_EQ(
        json(tooBig)["end"].toObject(),
        (QJsonObject{{"kind", "packet_too_big"}, {"reason", QJsonValue::Null}, {"mtu", 1400}}));
}

// The name a saved report is offered never leaves its folder, whatever the host was typed as.
TEST(ReportFormat, FileNameKeepsTheTargetsSafeCharactersOnly) {
    // Replacement goes byte by byte: "ü" is two bytes in UTF-8 and becomes two underscores. Dots
    // are kept, but with the slashes gone "../" can't climb to another folder.
    const struct {
        const char* input;
        const char* name;
    } cases[] = {{"example.test", "example.test"},
                 {"fe80::1%eth0", "fe80__1_eth0"},
                 {"../etc/passwd", ".._etc_passwd"},
                 {"Zürich host", "Z__rich_host"}};
    for (const auto& c : cases) {
        TraceReport r;
        r.target.input = c.input;
        const std::string name = trace::reportFileName(r, trace::ReportFormat::Csv);
        EXPECT_TRUE(name.starts_with(std::string("trace-") + c.name + "-")) << name;
        EXPECT_TRUE(name.ends_with(".csv")) << name;
        // The 20 are a dash, 15 characters between it and the extension, and the four of ".csv".
        // Both sides count bytes.
        EXPECT_EQ(name.size(), std::string("trace-").size() + std::strlen(c.name) + 20) << name;
    }
}

}  // namespace

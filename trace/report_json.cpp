// The JSON document of a trace's report, built with Qt's JSON classes.
#include "trace/report_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "trace/module1.h"

namespace trace {

namespace {

// Builds the report as a tree of Qt JSON values and prints it as text. reportJson makes an object
// of each hop through hop, which makes one of each answering host through host, while text, ms and
// percent convert single values on the way. An empty string passed through text becomes null, and
// the figures are rounded before they are stored. Qt keeps an object's keys sorted, so the order
// in which they are written here is not the order in the document.
QJsonValue text(const std::string& value) {
    return value.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(value));
}

// Rounded to the microsecond the helper measures, so no binary fraction trails behind it.
QJsonValue ms(double us) { return std::round(us) / 1000.0; }

QJsonValue percent(std::uint32_t sent, std::uint32_t received) {
    // Keeps two decimals: 33.3333 is scaled to 3333.33, rounded to 3333 and stored as 33.33.
    return std::round(lossPercent(sent, received) * 100.0) / 100.0;
}

// sent is the hop's count, handed in because a host holds only its own round trips; the host's
// loss is therefore measured against all the hop's probes.
QJsonObject host(const ReportHost& host, std::uint32_t sent) {
    const RoundTrips& rtt = host.roundTrips;
    return {
        {"address", QString::fromStdString(Module1::AddressToText(host.address))},
        {"name", text(host.name)},
        {"sent", static_cast<qint64>(sent)},
        {"received", static_cast<qint64>(rtt.count())},
        {"loss_pct", percent(sent, rtt.count())},
        {"last_ms", ms(static_cast<double>(rtt.last().count()))},
        {"avg_ms", ms(rtt.meanUs())},
        {"best_ms", ms(static_cast<double>(rtt.best().count()))},
        {"worst_ms", ms(static_cast<double>(rtt.worst().count()))},
        {"stdev_ms", ms(rtt.stdevUs())},
        {"jitter_ms", ms(rtt.jitterUs())},
    };
}

QJsonObject hop(const ReportHop& hop) {
    QJsonArray hosts;
    // The parameter hop hides the function of that name in here; the loop variable is h so that
    // host still names the function. A silent TTL keeps an empty array.
    for (const ReportHost& h : hop.hosts) hosts.append(host(h, hop.sent));
    return {
        {"ttl", hop.ttl},
        {"sent", static_cast<qint64>(hop.sent)},
        {"received", static_cast<qint64>(hop.received())},
        {"loss_pct", percent(hop.sent, hop.received())},
        {"hosts", hosts},
    };
}

}  // namespace

std::string reportJson(const TraceReport& report) {
    // An optional: without an address, both "address" and "family" below are null.
    const auto& address = report.target.address;
    QJsonArray hops;
    for (const ReportHop& h : report.hops) hops.append(hop(h));
    QJsonObject end{
        {"kind", endKindName(report.end.kind)},
        {"reason", text(report.end.reason)},
    };
    // The one key that comes and goes: for other endings "mtu" is left out, not set to null. It
    // has to be added before end is copied into the document.
    if (report.end.kind == EndKind::PacketTooBig) end["mtu"] = static_cast<qint64>(report.end.mtu);
    const QJsonObject document{
        {"target",
         QJsonObject{
             {"input", QString::fromStdString(report.target.input)},
             {"address", address
                             ? QJsonValue(QString::fromStdString(Module1::AddressToText(*address)))
                             : QJsonValue()},
             {"family", address ? QJsonValue(familyName(address->family)) : QJsonValue()},
         }},
        {"probe",
         QJsonObject{
             {"method", QString::fromStdString(report.probe.method)},
             {"size", report.probe.size},
             {"port", report.probe.port ? QJsonValue(*report.probe.port) : QJsonValue()},
         }},
        {"started", QString::fromStdString(isoTime(report.started))},
        {"ended", QString::fromStdString(isoTime(report.ended))},
        {"end", end},
        {"rounds", report.rounds},
        {"hops", hops},
    };
    // toJson gives UTF-8, and its indented form already ends in a line break, so reportDocument
    // adds none.
    return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace trace

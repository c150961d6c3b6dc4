// The monitor's figures as rows and columns of text.
#include "trace/monitor_table_model.h"

#include <QApplication>
#include <QPalette>

#include "trace/hop_report.h"
#include "trace/module1.h"

namespace trace {

namespace {

const char* const kHeadings[] = {"Hop", "Host", "Loss %", "Sent",  "Recv",  "Last",
                                 "Avg", "Best", "Worst",  "StDev", "Jitter"};

QString ms(double us) { return QString::number(us / 1000.0, 'f', 2); }

}  // namespace

MonitorTableModel::MonitorTableModel(const RouteMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent), monitor_(monitor) {
    refresh();
}

int MonitorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MonitorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

std::vector<MonitorTableModel::Row> MonitorTableModel::rowsOf(const TraceReport& report) const {
    std::vector<Row> rows;
    for (std::size_t h = 0; h < report.hops.size(); ++h) {
        const auto hosts = static_cast<int>(report.hops[h].hosts.size());
        if (hosts == 0) rows.push_back({h, -1});
        for (int i = 0; i < hosts; ++i) rows.push_back({h, i});
    }
    return rows;
}

void MonitorTableModel::refresh() {
    const TraceReport& report = monitor_.report();
    readings_ = lossReadings(report);
    std::vector<Row> rows = rowsOf(report);
    if (rows != rows_) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    } else if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
    }
}

bool MonitorTableModel::current(const Row& row) const {
    const auto& hops = monitor_.report().hops;
    return row.hop < hops.size() && row.host < static_cast<int>(hops[row.hop].hosts.size());
}

int MonitorTableModel::ttlOfRow(int row) const {
    if (row < 0 || row >= rowCount() || !current(rows_[static_cast<std::size_t>(row)])) return 0;
    return monitor_.report().hops[rows_[static_cast<std::size_t>(row)].hop].ttl;
}

int MonitorTableModel::rowOfTtl(int ttl) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (ttlOfRow(static_cast<int>(r)) == ttl) return static_cast<int>(r);
    return -1;
}

QString MonitorTableModel::text(const Row& row, int column) const {
    const ReportHop& hop = monitor_.report().hops[row.hop];
    const bool first = row.host <= 0;
    // The TTL's own figures stand on its first line; each host's round trips on its own.
    switch (column) {
        case Hop:
            return first ? QString::number(hop.ttl) : QString();
        case Loss:
            return first && hop.sent
                       ? QString::number(lossPercent(hop.sent, hop.received()), 'f', 1)
                       : QString();
        case Sent:
            return first ? QString::number(hop.sent) : QString();
        case Recv:
            return first ? QString::number(hop.received()) : QString();
        default:
            break;
    }
    if (row.host < 0) {
        // Nothing has come back: silent so far, or its first probe still out.
        return column == Host && hop.sent ? QStringLiteral("No answer") : QString();
    }
    const ReportHost& host = hop.hosts[static_cast<std::size_t>(row.host)];
    const RoundTrips& rtt = host.roundTrips;
    switch (column) {
        case Host: {
            QString text = QString::fromStdString(Module1::AddressToText(host.address));
            if (!host.name.empty()) text += QString::fromStdString(hopNameText(host.name));
            if (hop.hosts.size() > 1) {
                text += QStringLiteral(": %1 of %2 answers (%3 %)")
                            .arg(rtt.count())
                            .arg(hop.received())
                            .arg(QString::number(hop.sharePercent(host), 'f', 0));
            }
            return text;
        }
        case Last:
            return ms(static_cast<double>(rtt.last().count()));
        case Avg:
            return ms(rtt.meanUs());
        case Best:
            return ms(static_cast<double>(rtt.best().count()));
        case Worst:
            return ms(static_cast<double>(rtt.worst().count()));
        case StDev:
            return ms(rtt.stdevUs());
        case Jitter:
            return ms(rtt.jitterUs());
        default:
            return {};
    }
}

QVariant MonitorTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Rows stay as they were while the window is hidden; the figures may have moved on.
    if (!current(row)) return {};
    const bool ownAnswers =
        index.column() == Loss && row.host <= 0 && readings_[row.hop] == LossReading::OwnAnswers;
    switch (role) {
        case Qt::DisplayRole:
            return text(row, index.column());
        case Qt::TextAlignmentRole:
            return index.column() == Host ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (ownAnswers)
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            if (ownAnswers) return QString::fromLatin1(kOwnAnswersNote);
            return {};
        default:
            return {};
    }
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Columns)
        return {};
    return QString::fromLatin1(kHeadings[section]);
}

}  // namespace trace

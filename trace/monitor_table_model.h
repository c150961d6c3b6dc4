// The route monitor's table: a row per TTL, and a line per further host that answered it, with
// its share of the answers; loss that a router's own limit explains is shown muted.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "trace/honest_loss.h"
#include "trace/route_monitor.h"

namespace trace {

class MonitorTableModel final : public QAbstractTableModel {
  public:
    enum Column { Hop, Host, Loss, Sent, Recv, Last, Avg, Best, Worst, StDev, Jitter, Columns };

    explicit MonitorTableModel(const RouteMonitor& monitor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Reads the monitor's figures again: rows come and go as TTLs and hosts do.
    void refresh();
    // The TTL shown on row, 0 for none; the first row of ttl, -1 for none.
    int ttlOfRow(int row) const;
    int rowOfTtl(int ttl) const;

  private:
    struct Row {
        std::size_t hop;
        int host;  // -1: the TTL has no host (yet)
        friend bool operator==(const Row&, const Row&) = default;
    };
    std::vector<Row> rowsOf(const TraceReport& report) const;
    // Whether row still names a hop and host of the report.
    bool current(const Row& row) const;
    QString text(const Row& row, int column) const;

    const RouteMonitor& monitor_;
    std::vector<Row> rows_;
    std::vector<LossReading> readings_;
};

}  // namespace trace

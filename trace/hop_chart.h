// The route monitor's chart: one TTL's round trips over the last ten minutes (or since the
// figures started, when that is shorter), its lost probes marked on the time axis, and its best,
// average and worst drawn across.
#pragma once

#include <QChartView>

#include "trace/route_monitor.h"

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace trace {

class HopChart final : public QChartView {
  public:
    HopChart(const RouteMonitor& monitor, QWidget* parent = nullptr);

    // The TTL it shows; 0 for none.
    int ttl() const { return ttl_; }
    void showTtl(int ttl);
    // Draws the monitor's figures anew: the window calls it at most once a frame, and not while
    // it is hidden.
    void redraw();
    // The round trips and the lost probes drawn.
    int answeredPoints() const;
    int lostPoints() const;

  private:
    const RouteMonitor& monitor_;
    int ttl_ = 0;
    QLineSeries* roundTrips_;
    QScatterSeries* lost_;
    QLineSeries* best_;
    QLineSeries* average_;
    QLineSeries* worst_;
    QDateTimeAxis* time_;
    QValueAxis* milliseconds_;
};

}  // namespace trace

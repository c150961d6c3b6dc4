// Drawing one TTL's last ten minutes from the monitor's ring of rounds.
#include "trace/hop_chart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>

namespace trace {

namespace {

qreal msecsOf(std::chrono::system_clock::time_point time) {
    return static_cast<qreal>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

QLineSeries* levelLine(QChart* chart, const QString& name, const QColor& colour,
                       Qt::PenStyle style) {
    auto* line = new QLineSeries(chart);
    line->setName(name);
    line->setPen(QPen(colour, 1.5, style));
    return line;
}

}  // namespace

// Made with its chart: a view made without one makes a chart of its own, which setChart()
// would then leave to no one.
HopChart::HopChart(const RouteMonitor& monitor, QWidget* parent)
    : QChartView(new QChart, parent), monitor_(monitor) {
    QChart* chart = this->chart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    roundTrips_ = new QLineSeries(chart);
    roundTrips_->setName(QStringLiteral("Round trip"));
    lost_ = new QScatterSeries(chart);
    lost_->setName(QStringLiteral("Lost"));
    lost_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    lost_->setMarkerSize(7);
    lost_->setColor(Qt::red);
    lost_->setBorderColor(Qt::red);
    best_ = levelLine(chart, QStringLiteral("Best"), QColor(0x2e, 0x7d, 0x32), Qt::DashLine);
    average_ = levelLine(chart, QStringLiteral("Average"), QColor(0x61, 0x61, 0x61), Qt::DashLine);
    worst_ = levelLine(chart, QStringLiteral("Worst"), QColor(0xe6, 0x51, 0x00), Qt::DashLine);
    time_ = new QDateTimeAxis(chart);
    time_->setTickCount(6);
    milliseconds_ = new QValueAxis(chart);
    milliseconds_->setTitleText(QStringLiteral("ms"));
    milliseconds_->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(time_, Qt::AlignBottom);
    chart->addAxis(milliseconds_, Qt::AlignLeft);
    for (QXYSeries* series : {static_cast<QXYSeries*>(roundTrips_), static_cast<QXYSeries*>(lost_),
                              static_cast<QXYSeries*>(best_), static_cast<QXYSeries*>(average_),
                              static_cast<QXYSeries*>(worst_)}) {
        chart->addSeries(series);
        series->attachAxis(time_);
        series->attachAxis(milliseconds_);
    }
    setMinimumHeight(200);
    setRenderHint(QPainter::Antialiasing, false);
    // It shows what the table's selected row holds: nothing to do with the keyboard here.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Round trips of the selected hop"));
    redraw();
}

void HopChart::showTtl(int ttl) {
    if (ttl == ttl_) return;
    ttl_ = ttl;
    redraw();
}

void HopChart::redraw() {
    // The last ten minutes, or the time since the figures started when that is shorter, so
    // that the first rounds fill the chart too.
    using namespace std::chrono_literals;
    const auto now = std::chrono::system_clock::now();
    const auto from = std::min(std::max(now - kChartSpan, monitor_.report().started), now - 10s);
    QList<QPointF> answered;
    QList<QPointF> lost;
    double highest = 0;
    for (const RoundSamples::Sample& s : monitor_.samples().samples(ttl_, from)) {
        if (s.roundTripUs == RoundSamples::kLost) {
            lost.append({msecsOf(s.at), 0});
        } else {
            const double ms = s.roundTripUs / 1000.0;
            answered.append({msecsOf(s.at), ms});
            highest = std::max(highest, ms);
        }
    }
    roundTrips_->replace(answered);
    lost_->replace(lost);

    // The TTL's running figures, over all its hosts and the whole run.
    const auto& hops = monitor_.report().hops;
    double best = 0, worst = 0, sum = 0;
    std::uint32_t count = 0;
    if (ttl_ >= 1 && static_cast<std::size_t>(ttl_) <= hops.size()) {
        for (const ReportHost& host : hops[static_cast<std::size_t>(ttl_ - 1)].hosts) {
            const RoundTrips& rtt = host.roundTrips;
            if (!rtt.count()) continue;
            const double hostBest = static_cast<double>(rtt.best().count()) / 1000.0;
            const double hostWorst = static_cast<double>(rtt.worst().count()) / 1000.0;
            best = count ? std::min(best, hostBest) : hostBest;
            worst = std::max(worst, hostWorst);
            sum += rtt.meanUs() / 1000.0 * rtt.count();
            count += rtt.count();
        }
    }
    const qreal left = msecsOf(from);
    const qreal right = msecsOf(now);
    const auto level = [&](QLineSeries* line, double ms) {
        if (count)
            line->replace(QList<QPointF>{{left, ms}, {right, ms}});
        else
            line->clear();
    };
    level(best_, best);
    level(average_, count ? sum / count : 0);
    level(worst_, worst);
    time_->setFormat(now - from < 3min ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
    time_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(left)),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(right)));
    // The worst so far may lie beyond the last ten minutes; the axis holds both.
    const double top = std::max(highest, worst);
    milliseconds_->setRange(0, top > 0 ? top * 1.1 : 1.0);
    milliseconds_->applyNiceNumbers();
    chart()->setTitle(ttl_ ? QStringLiteral("Hop %1").arg(ttl_) : QString());
}

int HopChart::answeredPoints() const { return static_cast<int>(roundTrips_->count()); }
int HopChart::lostPoints() const { return static_cast<int>(lost_->count()); }

}  // namespace trace

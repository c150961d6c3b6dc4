// The slider's place, as the style lays it out, decides whether a new step needs a repaint; a
// style of the bar's own draws it in stripes.
#include "ui/steady_scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace ui {

namespace {

// The raster engine hands a batch of 96 spans or more to its thread pool and waits for it. A
// fill is a span a row, but an outline's two sides are two: a stripe of 46 rows and its top and
// bottom edge make 94.
constexpr int kStripeRows = 46;

// The application's style, a tall scroll bar drawn by it whole onto each stripe of rows in turn:
// an image as small as the stripe, which nothing drawn can pass as it could a clip, holding what
// the bar is drawn over, put back where it came from. Onto anything but an image, or across (where
// a stripe's end shifts the ends of the lines drawn along it), the style draws as it would.
class StripedStyle final : public QProxyStyle {
  public:
    StripedStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const QRect area = option->rect;
        QPaintEngine* engine = painter->paintEngine();
        if (control != CC_ScrollBar || area.height() <= kStripeRows ||
            area.height() < area.width() || !engine ||
            engine->paintDevice()->devType() != QInternal::Image ||
            painter->deviceTransform().type() > QTransform::TxScale) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const auto& target = *static_cast<const QImage*>(engine->paintDevice());
        const QTransform toDevice = painter->deviceTransform();
        for (int top = area.top(); top <= area.bottom(); top += kStripeRows) {
            const QRect part = QRect(area.left(), top, area.width(), kStripeRows).intersected(area);
            QImage stripe = target.copy(toDevice.mapRect(part));
            stripe.setDevicePixelRatio(toDevice.m11());
            QPainter onto(&stripe);
            onto.setRenderHints(painter->renderHints());
            onto.setPen(painter->pen());
            onto.setBrush(painter->brush());
            onto.translate(-part.topLeft());
            QProxyStyle::drawComplexControl(control, option, &onto, widget);
            onto.end();
            painter->save();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(part.topLeft(), stripe);
            painter->restore();
        }
    }
};

}  // namespace

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    auto* style = new StripedStyle;
    style->setParent(this);
    setStyle(style);
}

void SteadyScrollBar::sliderChange(SliderChange change) {
    // The steps show only through the slider's length; value and range changes always repaint.
    if (change == SliderStepsChange && painted_.isValid() && sliderRect() == painted_) return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    painted_ = sliderRect();
}

QRect SteadyScrollBar::sliderRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

}  // namespace ui

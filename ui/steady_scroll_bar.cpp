// The slider's place, as the style lays it out, decides whether a new step needs a repaint.
#include "ui/steady_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace ui {

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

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

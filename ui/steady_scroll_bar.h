// A scroll bar that repaints only when what it shows has changed.
#pragma once

#include <QRect>
#include <QScrollBar>

namespace ui {

// A text view sets its scroll bar's page step at every line it lays out, also while all of its
// text fits and the slider fills the groove whatever the step. Painting a scroll bar costs more
// than most controls (some styles fill it with gradients, which Qt's raster engine hands out to
// its thread pool in stripes and waits for), so a step that leaves the slider where it was
// painted does not repaint it.
class SteadyScrollBar final : public QScrollBar {
  public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect sliderRect() const;

    QRect painted_;  // the slider as last painted; none before the first paint
};

}  // namespace ui

// A scroll bar that repaints only when what it shows has changed, and paints without threads.
#pragma once

#include <QRect>
#include <QScrollBar>

namespace ui {

// A text view sets its scroll bar's page step at every line it lays out, also while all of its
// text fits and the slider fills the groove whatever the step. Painting a scroll bar costs more
// than most controls: Qt's raster engine hands a fill or an outline of 96 spans (rows, or two a
// row for an outline's sides) or more out to its thread pool in parts and waits for them, which
// costs more than the fill. So a step that leaves the slider where it was painted does not repaint
// it, and a tall bar is drawn in stripes of rows few enough to stay on the painting thread: the
// same pixels.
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

// Painting a window at most once a frame while a loop in it yields faster than a screen shows.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QWidget;

namespace ui {

// While held, the window's repaints are coalesced to one a frame: its controls change at once
// (whoever reads them sees every change), only the painting waits, and never longer than a
// frame. The user's input paints at once, and release() right after. Other windows paint as
// usual.
class PacedRepaint final : public QObject {
  public:
    explicit PacedRepaint(QWidget* window,
                          std::chrono::milliseconds frame = std::chrono::milliseconds(16));

    void hold();
    void release();
    bool held() const { return held_; }
    // Processes the pending events, painting none of the held window unless it has waited two
    // frames or the user did something: a loop that yields between steps has it painted while
    // its next step waits, not before that step starts, as long as its steps do wait.
    void yield();
    // Asks for a paint of the window at its next frame, for changes whose area is only known
    // then (beforePaint marks it).
    void request();
    // Runs before each paint while held, and at release(): work that only shows, such as
    // scrolling a control to its end, is done once a frame there.
    void beforePaint(std::function<void()> work) { beforePaint_ = std::move(work); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paintNow();
    void prepareFrame();

    QWidget* window_;
    std::chrono::milliseconds frame_;
    QTimer frameTimer_;         // paints what waited once its frame has passed
    QElapsedTimer sincePaint_;  // invalid: paint at the next request
    bool held_ = false;
    bool waiting_ = false;   // a repaint was put off
    bool painting_ = false;  // our own request, let through
    bool yielding_ = false;
    std::function<void()> beforePaint_;
};

}  // namespace ui

// Coalescing by the window's update requests: the widgets post one to their window when they
// need painting, and post no other until it has been handled, so putting it off puts off all
// of the window's painting.
#include "ui/paced_repaint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "ui/user_input.h"

namespace ui {

PacedRepaint::PacedRepaint(QWidget* window, std::chrono::milliseconds frame)
    : QObject(window), window_(window), frame_(frame) {
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { paintNow(); });
}

void PacedRepaint::hold() {
    if (held_) return;
    held_ = true;
    waiting_ = false;
    // The first frame starts now: what led to hold() (a click) shows within it.
    sincePaint_.start();
    qApp->installEventFilter(this);
}

void PacedRepaint::release() {
    if (!held_) return;
    held_ = false;
    qApp->removeEventFilter(this);
    frameTimer_.stop();
    prepareFrame();
    // Posted, as any widget's repaint is: it comes on the event loop's next turn, right after
    // the handler that held painting has returned.
    if (waiting_) {
        waiting_ = false;
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    }
}

bool PacedRepaint::eventFilter(QObject* watched, QEvent* event) {
    if (isUserInput(event->type())) {
        // What the user does shows at once, once the input has been handled.
        sincePaint_.invalidate();
        if (waiting_) frameTimer_.start(0);
        return false;
    }
    if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
    if (painting_) return false;
    waiting_ = true;
    const qint64 left =
        sincePaint_.isValid() ? std::max<qint64>(0, frame_.count() - sincePaint_.elapsed()) : 0;
    if (!frameTimer_.isActive() || left == 0) frameTimer_.start(static_cast<int>(left));
    return true;
}

void PacedRepaint::request() {
    if (held_ && !waiting_)
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
}

void PacedRepaint::yield() {
    yielding_ = true;
    QCoreApplication::processEvents();
    yielding_ = false;
}

void PacedRepaint::paintNow() {
    if (!waiting_) return;
    // Waits that end before they sleep (an answer read at once) turn no event loop of their
    // own, so a yield paints what has waited a whole frame more, or what the user did.
    const bool overdue = !sincePaint_.isValid() || sincePaint_.elapsed() >= 2 * frame_.count();
    if (yielding_ && !overdue) {
        frameTimer_.start(0);
        return;
    }
    waiting_ = false;
    sincePaint_.start();
    prepareFrame();
    painting_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    painting_ = false;
}

void PacedRepaint::prepareFrame() {
    if (beforePaint_) beforePaint_();
}

}  // namespace ui

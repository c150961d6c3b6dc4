// The waiter lives on the stack of run, not in the window, so it outlives the window's close.
#include "ui/window_wait.h"

#include "ui/event_loop_waiter.h"

namespace ui {

bool WindowWait::run(const std::function<void(core::FdWaiter&)>& op) {
    if (closeRequested_) return false;
    EventLoopWaiter waiter;
    core::FdWaiter* outer = waiter_;
    waiter_ = &waiter;
    const QPointer<QWidget> alive = window_;
    op(waiter);
    if (!alive) return false;
    waiter_ = outer;
    if (!closeRequested_) return true;
    // An outer operation still waits: end it too; the outermost closes the window.
    if (waiter_)
        waiter_->cancel();
    else
        window_->close();
    return false;
}

bool WindowWait::deferClose() {
    if (!waiter_) return false;
    closeRequested_ = true;
    waiter_->cancel();
    return true;
}

}  // namespace ui

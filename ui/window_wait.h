// An operation of a window that waits with the event loop running, and closing in the middle.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/fd_waiter.h"

namespace ui {

// A window that closes while its operation waits must not be destroyed under the operation:
// the close ends the wait, and the window closes once the operation has unwound.
class WindowWait {
  public:
    explicit WindowWait(QWidget* window) : window_(window) {}

    bool running() const { return waiter_ != nullptr; }
    // True once a close was asked for during the operation.
    bool closing() const { return closeRequested_; }

    // Runs op with a waiter of its own. False when the window closed meanwhile: the caller
    // must then leave the window alone, as it may be gone.
    bool run(const std::function<void(core::FdWaiter&)>& op);

    // For the window's closeEvent: true when the close has to wait for the operation (which is
    // then told to end); the event is to be ignored.
    bool deferClose();

  private:
    QPointer<QWidget> window_;
    core::FdWaiter* waiter_ = nullptr;
    bool closeRequested_ = false;
};

}  // namespace ui

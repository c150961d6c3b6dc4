// Hourglass through the application's override cursor.
#include "ui/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

// Shows the wait cursor for as long as a wait passed on to inner_ runs, by holding a guard object
// around the call.
BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

core::WaitResult BusyWaiter::waitReadable(int fd, core::Clock::time_point deadline) {
    // Destroyed after the inner wait returns or throws.
    const BusyCursor busy;
    return inner_.waitReadable(fd, deadline);
}

core::WaitResult BusyWaiter::pauseUntil(core::Clock::time_point until) {
    const BusyCursor busy;
    return inner_.pauseUntil(until);
}

}  // namespace ui

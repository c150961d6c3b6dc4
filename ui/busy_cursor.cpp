// Hourglass through the application's override cursor.
#include "ui/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace ui

// Letting a window's timers run in a test, however late the machine lets the test run.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <chrono>

namespace test {

// Turns the event loop for `span`, then once more: a timer due within the span has run by the
// end. QTest::qWait alone may end on its own sleep, so where a loaded machine let the thread
// sleep past a timer, none of its turns ran it.
inline void waitPast(std::chrono::milliseconds span) {
    QTest::qWait(static_cast<int>(span.count()));
    QCoreApplication::processEvents();
}

}  // namespace test

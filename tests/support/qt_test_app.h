// One QApplication on the offscreen platform for a window test binary.
#pragma once

class QApplication;

namespace test {

// Created on first use and kept for the life of the test process. What the windows remember
// (QSettings) goes to a temporary folder of the process's own.
QApplication& qtApp();

}  // namespace test

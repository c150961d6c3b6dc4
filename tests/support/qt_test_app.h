// One QApplication on the offscreen platform for a window test binary.
#pragma once

class QApplication;

namespace test {

// Created on first use and kept for the life of the test process.
QApplication& qtApp();

}  // namespace test

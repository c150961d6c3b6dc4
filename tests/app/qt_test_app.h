// One QApplication on the offscreen platform for a window test binary.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "ostrelle-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace test

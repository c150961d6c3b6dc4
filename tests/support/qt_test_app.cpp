// The window tests' QApplication, and what the sanitizer build must not count against them.
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <cstdlib>

// Fontconfig keeps its configuration for the life of the process; in a sanitizer build that
// is reported as a leak that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace test {

QApplication& qtApp() {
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

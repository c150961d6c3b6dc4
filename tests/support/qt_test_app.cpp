// The window tests' QApplication, where they keep what the windows remember, and what the
// sanitizer build must not count against them.
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

// Fontconfig keeps its configuration for the life of the process; in a sanitizer build that
// is reported as a leak that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace test {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "ostrelle-test";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir settings;
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* made = new QApplication(argc, argv);
        // What the windows remember goes to a folder of the test's own, never the user's.
        QCoreApplication::setOrganizationName(QStringLiteral("ostrelle-test"));
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, settings.path());
        return made;
    }();
    return *app;
}

}  // namespace test

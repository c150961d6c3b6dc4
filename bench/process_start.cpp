// A program that starts and ends at once, built once per set of libraries, for what loading
// them costs a whole process: start_bare (the C++ library alone), start_core (Qt Core and a
// QCoreApplication), start_widgets (Qt Widgets linked, a QCoreApplication) and start_app (a
// QApplication, on the offscreen platform unless QT_QPA_PLATFORM says).
#if defined(START_APP) || defined(START_WIDGETS)
#include <QApplication>
#include <QWidget>
#elif defined(START_CORE)
#include <QCoreApplication>
#endif
#include <cstdlib>

int main(int argc, char* argv[]) {
#if defined(START_APP)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#elif defined(START_WIDGETS)
    QCoreApplication app(argc, argv);
    // Uses Qt Widgets, so that the linker keeps it among the libraries loaded at start.
    if (argc > 1000) return QWidget().isVisible();
#elif defined(START_CORE)
    QCoreApplication app(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}

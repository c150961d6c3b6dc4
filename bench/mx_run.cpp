// Runs one DNS lookup through frmMXQuery, headless, and prints what the window lists.
//   mx_run [--resolv-conf FILE] [--port N] DOMAIN
// Prints the lines of lstMXInfo (or "error: " and the message box text), then last
// "elapsed_ms: ..." from the Enter until its handler returned.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dns/frm_mx_query.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "tests/support/message_recorder.h"
#include "ui/message_box.h"

// Turns the arguments into lookup options, builds the context the window works from, and drives
// the window with a simulated Enter. The key press is delivered synchronously, so the results are
// read straight after it. A lookup that ends in a message box still exits with 0; only bad usage
// gives 2.
int main(int argc, char* argv[]) {
    std::string resolvConfPath = "/etc/resolv.conf";
    dns::MxQueryOptions options;
    int arg = 1;
    // Stops one short of the end to leave the domain: "--port 5353 example.test" has argc 4, so
    // arg goes from 1 to 3 and the check below passes.
    for (; arg + 1 < argc; arg += 2) {
        if (std::strcmp(argv[arg], "--resolv-conf") == 0)
            resolvConfPath = argv[arg + 1];
        else if (std::strcmp(argv[arg], "--port") == 0)
            options.port = static_cast<std::uint16_t>(std::atoi(argv[arg + 1]));
        else
            break;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: mx_run [--resolv-conf FILE] [--port N] DOMAIN\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin here, so the variable must already be set.
    QApplication app(argc, argv);

    test::MessageRecorder recorder;
    ui::setMessageSink(&recorder);
    core::NullSocketLibrary sockets;
    core::SystemHostResolver resolver;
    dns::SystemMxSources sources(dns::ResolverPaths{.resolvConf = resolvConfPath});
    dns::MxQueryContext context(sources.platform(sockets, resolver), options);
    auto* window = new frmMXQuery(context);
    (void)QTest::qWaitForWindowExposed(window);
    QApplication::processEvents();

    window->txtDomain->setText(QString::fromLocal8Bit(argv[arg]));
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::keyPress(window->txtDomain, Qt::Key_Return);
    const double ms = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    // Sent after the clock is read, to keep the release out of the figure.
    QTest::keyRelease(window->txtDomain, Qt::Key_Return);

    if (!recorder.messages.empty()) {
        std::printf("error: %s\n", recorder.messages.front().text.c_str());
    } else {
        for (int i = 0; i < window->lstMXInfo->count(); ++i)
            std::printf("%s\n", window->lstMXInfo->item(i)->text().toLocal8Bit().constData());
    }
    std::printf("elapsed_ms: %.3f\n", ms);
    // Deleted while the context and the application still exist.
    delete window;
    // The recorder is a local, so the global pointer to it is cleared before it goes.
    ui::setMessageSink(nullptr);
    return 0;
}

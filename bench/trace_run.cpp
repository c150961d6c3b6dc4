// Runs one route trace through the main window, headless, and prints what the window shows.
//   trace_run [--netns NAME] [--probe PATH] HOST   (offscreen, unless QT_QPA_PLATFORM says)
// With --netns the ICMP helper runs inside that network namespace (the benchmark's topology);
// --probe runs another helper than the build's, such as the installed one.
// Prints Text4, the lines "Text1: ..." and "List1: ..." and last "elapsed_ms: ..." (from the click
// until the report holds its last line); message boxes, "shown_ms: ..." (until that line is
// painted) and the longest gap between event-loop turns during the trace go to standard error.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/system_services.h"
#include "bench/printed_messages.h"
#include "ui/message_box.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> helper;
    std::string probe = OSTRELLE_PROBE_PATH;
    int arg = 1;
    // Options come in pairs before the host.
    for (; arg + 2 < argc; arg += 2) {
        if (std::strcmp(argv[arg], "--netns") == 0) {
            helper = {"ip", "netns", "exec", argv[arg + 1]};
        } else if (std::strcmp(argv[arg], "--probe") == 0) {
            probe = argv[arg + 1];
        } else {
            break;
        }
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: trace_run [--netns NAME] [--probe PATH] HOST\n");
        return 2;
    }
    helper.push_back(probe);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::PrintedMessages messages;
    ui::setMessageSink(&messages);

    SystemServices system({helper});
    Form1 form(system.services());
    form.show();
    // A user clicks a window that is already on screen, some time after it opened: its first
    // paint is not the trace's, and the helper started ahead of the trace is ready.
    (void)QTest::qWaitForWindowExposed(&form);
    QTest::qWait(200);

    // A timer that should fire every 5 ms; the longest gap between its turns is a stall.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

    form.findChild<QComboBox*>("Combo1")->setCurrentText(QString::fromLocal8Bit(argv[arg]));
    QElapsedTimer elapsed;
    sinceTick.start();
    ticker.start(5);
    elapsed.start();
    QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    const double ms = elapsed.nsecsElapsed() / 1e6;
    ticker.stop();
    // The window paints what is new on the event loop's next turn.
    QApplication::processEvents();
    const double shownMs = elapsed.nsecsElapsed() / 1e6;

    std::printf("%s\n",
                form.findChild<QPlainTextEdit*>("Text4")->toPlainText().toLocal8Bit().constData());
    std::printf("Text1: %s\n",
                form.findChild<QLineEdit*>("Text1")->text().toLocal8Bit().constData());
    const QListWidget* list = form.findChild<QListWidget*>("List1");
    std::string entries;
    for (int i = 0; i < list->count(); ++i)
        entries += (i ? " " : "") + list->item(i)->text().toStdString();
    std::printf("List1: %s\n", entries.c_str());
    std::fprintf(stderr, "max_event_gap_ms: %lld\nshown_ms: %.3f\n",
                 static_cast<long long>(longestGap), shownMs);
    std::printf("elapsed_ms: %.3f\n", ms);
    return 0;
}

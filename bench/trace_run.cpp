// Runs one route trace through the main window, headless, and prints what the window shows.
//   trace_run [--netns NAME] [--probe PATH] [--method icmp|udp|tcp] [--port N] [--names]
//             [--capture IFACE] [--no-ticker] HOST
//   (offscreen, unless QT_QPA_PLATFORM says)
// With --netns the ICMP helper runs inside that network namespace (the benchmark's topology);
// --probe runs another helper than the build's, such as the installed one; --method and --port
// choose View > Probe's method and port (ICMP unless given; --capture sees ICMP alone, so its
// stages are of ICMP traces); --names turns View >
// Hop Names on first and waits for the names after the trace (its settings are its own, so the
// option starts off and the user's stay as they are).
// Prints Text4, the lines "Text1: ..." and "List1: ..." and last "elapsed_ms: ..." (from the click
// until the report holds its last line); message boxes, "shown_ms: ..." (until that line is
// painted), the longest gap between event-loop turns from the click to the trace's end (its
// host lookup included) and, with --names, "names_ms: ..." (until the last name has been
// painted) and "settled_ms: ..." (until every lookup had settled or passed its bound; -1: not
// within 10 s) go to standard error.
// Then the CPU time the trace cost: "cpu_window_ms: ..." (this process, from the click until the
// helper of the next trace has been started) and "cpu_helper_ms: ..." (the trace's helper, its
// start ahead of the trace included). With --capture (as root, run inside the namespace the
// trace starts from) the probes are also read off IFACE's wire: "first_probe_ms: ..." (from the
// click), "answer_gap_ms: ..." (the median from an answer to the next probe) and
// "last_paint_ms: ..." (from the last answer until the report had painted it). --no-ticker
// leaves out the 5 ms timer that finds the longest gap between event-loop turns, whose turns
// cost CPU time of their own (some 10 us each): for a slow trace's CPU time.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "app/system_services.h"
#include "bench/printed_messages.h"
#include "bench/wire_capture.h"
#include "core/name_lookups.h"
#include "ui/message_box.h"

namespace {

// The changes to the report after the trace: hop names.
class NameWatch {
  public:
    explicit NameWatch(Form1& form)
        : report_(form.findChild<QPlainTextEdit*>("Text4")->document()) {
        connection_ =
            QObject::connect(report_, &QTextDocument::contentsChanged, [this] { changed_ = true; });
    }
    ~NameWatch() { QObject::disconnect(connection_); }
    // From now on: what the trace wrote does not count.
    void start() { changed_ = false; }
    bool takeChange() { return std::exchange(changed_, false); }

  private:
    QTextDocument* report_;
    QMetaObject::Connection connection_;
    bool changed_ = false;
};

struct NamesShown {
    double lastPainted;  // the end of the turn after the report's last change, which painted it
    double settled;      // when no lookup was pending any more
};

// Turns the event loop until every lookup has settled or passed its bound (for 10 s at most)
// and the report has stayed as it is for a while; times on clock. The last turn ended at from.
NamesShown waitForNames(NameWatch& watch, const core::NameLookups& lookups,
                        const QElapsedTimer& clock, double from) {
    QTimer wake;  // the event loop's turns are at most a millisecond apart
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    NamesShown shown{from, -1};
    double lastChange = from;
    bool unpainted = watch.takeChange();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double now = clock.nsecsElapsed() / 1e6;
        if (watch.takeChange()) {
            unpainted = true;
            lastChange = now;
        } else if (unpainted) {
            unpainted = false;
            shown.lastPainted = now;
        }
        if (shown.settled < 0 && lookups.pending() == 0) shown.settled = now;
        if ((!unpainted && shown.settled >= 0 && now - lastChange > 50) || now - from > 10000)
            break;
    }
    return shown;
}

// User and system time in ms, of this process or of its children waited for.
double cpuMs(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Figures {
    double pressed;  // wall clock at the click
    double painted;  // wall clock once the last line had been painted
    double elapsed;  // ms from the click until the report held its last line
    double shown;    // ms from the click until that line was painted
    qint64 longestGap;
    NamesShown names;
    double cpuWindow;  // ms of CPU time, this process's
};

// One click of Trace Route and the wait for what follows it. As a user's click, the button is
// pressed, shows itself pressed and is released a moment later; the trace starts at the release,
// and every figure counts from it.
Figures clickTrace(Form1& form, const core::NameLookups& lookups, bool names, bool ticking) {
    QPushButton* button = form.findChild<QPushButton*>("Command1");
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(100);

    // A timer that should fire every 5 ms; the longest gap between its turns is a stall.
    QElapsedTimer sinceTick;
    Figures figures{};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.longestGap = std::max(figures.longestGap, sinceTick.restart());
    });
    QElapsedTimer elapsed;
    sinceTick.start();
    if (ticking) ticker.start(5);
    NameWatch watch(form);
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    figures.pressed = bench::wallClockMs();
    elapsed.start();
    QTest::mouseRelease(button, Qt::LeftButton);
    figures.elapsed = elapsed.nsecsElapsed() / 1e6;
    // Up to the trace's end: a trace that ends without turning the event loop (a lookup that
    // blocks, then fails) is one gap from the click.
    if (ticking) figures.longestGap = std::max(figures.longestGap, sinceTick.elapsed());
    watch.start();
    ticker.stop();
    // The window paints what is new on the event loop's next turn.
    QApplication::processEvents();
    figures.shown = elapsed.nsecsElapsed() / 1e6;
    figures.painted = bench::wallClockMs();
    if (names) figures.names = waitForNames(watch, lookups, elapsed, figures.shown);
    // The next trace's helper is started 50 ms after a trace, and this one's ended then. The
    // event loop sleeps meanwhile: a test wait would turn it every 10 ms, at a cost of its own.
    QEventLoop settling;
    QTimer::singleShot(300, &settling, &QEventLoop::quit);
    settling.exec();
    figures.cpuWindow = cpuMs(RUSAGE_SELF) - cpuBefore;
    return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> helper;
    std::string probe = OSTRELLE_PROBE_PATH;
    bool names = false;
    bool ticking = true;
    const char* interface = nullptr;
    std::string method = "icmp";
    int port = 0;
    int arg = 1;
    // Options come before the host.
    while (arg + 1 < argc) {
        if (std::strcmp(argv[arg], "--names") == 0) {
            names = true;
            ++arg;
        } else if (std::strcmp(argv[arg], "--no-ticker") == 0) {
            ticking = false;
            ++arg;
        } else if (arg + 2 < argc && std::strcmp(argv[arg], "--netns") == 0) {
            helper = {"ip", "netns", "exec", argv[arg + 1]};
            arg += 2;
        } else if (arg + 2 < argc && std::strcmp(argv[arg], "--capture") == 0) {
            interface = argv[arg + 1];
            arg += 2;
        } else if (arg + 2 < argc && std::strcmp(argv[arg], "--probe") == 0) {
            probe = argv[arg + 1];
            arg += 2;
        } else if (arg + 2 < argc && std::strcmp(argv[arg], "--method") == 0) {
            method = argv[arg + 1];
            arg += 2;
        } else if (arg + 2 < argc && std::strcmp(argv[arg], "--port") == 0) {
            port = std::atoi(argv[arg + 1]);
            arg += 2;
        } else {
            break;
        }
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr,
                     "usage: trace_run [--netns NAME] [--probe PATH] [--method icmp|udp|tcp] "
                     "[--port N] [--names] [--capture IFACE] [--no-ticker] HOST\n");
        return 2;
    }
    bench::WireCapture capture;
    if (interface) {
        std::string why;
        if (!capture.open(interface, why)) {
            std::fprintf(stderr, "trace_run: %s\n", why.c_str());
            return 2;
        }
    }
    helper.push_back(probe);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrelle"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // As View > Probe leaves them, read when the window opens.
    QSettings().setValue(QStringLiteral("View/Probe"), QString::fromStdString(method));
    if (port)
        QSettings().setValue(QStringLiteral("View/ProbePort/") + QString::fromStdString(method),
                             port);
    bench::PrintedMessages messages;
    ui::setMessageSink(&messages);

    SystemServices system({helper});
    Form1 form(system.services());
    form.show();
    form.findChild<QComboBox*>("Combo1")->setCurrentText(QString::fromLocal8Bit(argv[arg]));
    // A user clicks a window that is already on screen, some time after it opened: its first
    // paint is not the trace's, and the helper started ahead of the trace is ready.
    (void)QTest::qWaitForWindowExposed(&form);
    if (names) form.findChild<QAction*>("mnuViewHopNames")->trigger();
    QTest::qWait(200);

    const Figures figures = clickTrace(form, system.services().names, names, ticking);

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
                 static_cast<long long>(figures.longestGap), figures.shown);
    if (names)
        std::fprintf(stderr, "names_ms: %.3f\nsettled_ms: %.3f\n", figures.names.lastPainted,
                     figures.names.settled);
    std::fprintf(stderr, "cpu_window_ms: %.3f\ncpu_helper_ms: %.3f\n", figures.cpuWindow,
                 cpuMs(RUSAGE_CHILDREN));
    if (interface) {
        const bench::WireStages stages = bench::stagesOf(capture.take(), figures.pressed);
        bench::printStages(stages);
        std::fprintf(stderr, "last_paint_ms: %.3f\n",
                     stages.lastAnswer < 0 ? -1 : figures.painted - stages.lastAnswer);
    }
    std::printf("elapsed_ms: %.3f\n", figures.elapsed);
    return 0;
}

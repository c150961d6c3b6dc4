// Measures a DNS lookup and a route trace started inside each other, through the windows:
// when each ended, the wall time and the CPU time the program used meanwhile.
//   nested_waits [DELAY_MS]      (root: the trace runs through a chain of namespaces)
// The trace's target and the DNS server both answer DELAY_MS (default 1000, under the probe
// time-out of 2400) after being asked; the second operation starts 300 ms after the first.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "app/system_services.h"
#include "dns/frm_mx_query.h"
#include "tests/net/late_dns_server.h"
#include "tests/net/netns_chain.h"
#include "tests/support/message_recorder.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;

double cpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Outcome {
    double lookupListedMs = -1;
    double traceEndedMs = -1;  // -1: the trace did not run
    double wallMs = 0;
    double cpuMs = 0;
    bool targetAnswered = false;
    double cpuAtEnd = 0;  // at the later of the two ends
};

void print(const char* name, const Outcome& o) {
    std::printf("%-34s %17.0f %16.0f %8.0f %7.0f  %s\n", name, o.lookupListedMs, o.traceEndedMs,
                o.wallMs, o.cpuMs,
                o.traceEndedMs < 0 ? "did not run" : (o.targetAnswered ? "yes" : "no"));
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::chrono::milliseconds delay(argc > 1 ? std::atoi(argv[1]) : 1000);
    if (delay < 1ms || delay >= 2400ms) {
        std::fprintf(stderr, "usage: nested_waits [DELAY_MS], 1 to 2399\n");
        return 2;
    }
    if (const std::string why = testnet::NetnsChain::unavailableReason(); !why.empty()) {
        std::fprintf(stderr, "nested_waits: %s\n", why.c_str());
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    test::MessageRecorder messages;
    ui::setMessageSink(&messages);

    testnet::ChainOptions chainOptions;
    chainOptions.routers = 1;
    chainOptions.targetDelay = delay;
    testnet::NetnsChain chain(chainOptions);
    testnet::LateDnsLookup lookup(delay, 5000ms);

    std::vector<std::string> helper = chain.clientExecPrefix();
    helper.push_back(OSTRELLE_PROBE_PATH);
    SystemServices system({helper});
    // The lookup goes to the late server instead of this machine's.
    const AppServices machine = system.services();
    Form1 form(AppServices{machine.sockets, machine.resolver, machine.echo, lookup.context(),
                           machine.connectedState, machine.accounts, machine.names,
                           machine.monitorEcho, machine.monitorNames});
    form.show();
    auto* window = new frmMXQuery(lookup.context());
    (void)QTest::qWaitForWindowExposed(&form);
    QApplication::processEvents();

    auto* combo = form.findChild<QComboBox*>("Combo1");
    auto* traceButton = form.findChild<QPushButton*>("Command1");
    auto* report = form.findChild<QPlainTextEdit*>("Text4");
    combo->setCurrentText(QString::fromStdString(chain.targetAddress()));
    window->txtDomain->setText(QStringLiteral("example.test"));

    QElapsedTimer clock;
    Outcome outcome;
    const auto runLookup = [&] {
        QTest::keyClick(window->txtDomain, Qt::Key_Return);
        if (window->lstMXInfo->count() > 0) outcome.lookupListedMs = clock.nsecsElapsed() / 1e6;
        outcome.cpuAtEnd = std::max(outcome.cpuAtEnd, cpuMs());
    };
    const auto runTrace = [&] {
        report->clear();
        QTest::mouseClick(traceButton, Qt::LeftButton);
        if (!report->toPlainText().isEmpty()) outcome.traceEndedMs = clock.nsecsElapsed() / 1e6;
        outcome.targetAnswered =
            report->toPlainText().contains(QString::fromStdString(chain.targetAddress()));
        outcome.cpuAtEnd = std::max(outcome.cpuAtEnd, cpuMs());
    };
    const auto measure = [&](const char* name, const auto& first, const auto& second) {
        outcome = Outcome{};
        window->lstMXInfo->clear();
        const double cpuBefore = cpuMs();
        clock.start();
        QTimer::singleShot(300, second);
        first();
        // The second may still be due, or running on its own after the first.
        while (clock.elapsed() < 300 + 3 * delay.count()) QTest::qWait(20);
        outcome.wallMs = std::max(outcome.lookupListedMs, outcome.traceEndedMs);
        outcome.cpuMs = outcome.cpuAtEnd - cpuBefore;
        print(name, outcome);
    };

    std::printf("answers after %lld ms; the second operation starts at 300 ms\n",
                static_cast<long long>(delay.count()));
    std::printf("%-34s %17s %16s %8s %7s  %s\n", "case", "lookup_listed_ms", "trace_ended_ms",
                "wall_ms", "cpu_ms", "target answered");
    measure("lookup started 0.3 s into a trace", runTrace, runLookup);
    measure("trace pressed 0.3 s into a lookup", runLookup, runTrace);
    for (const auto& m : messages.messages)
        std::fprintf(stderr, "message box: %s\n", m.text.c_str());

    delete window;
    ui::setMessageSink(nullptr);
    return 0;
}

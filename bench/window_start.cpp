// Measures how soon the main window is on screen after the process starts, and its memory.
// Prints "shown_ms: ..." (process start to the window's first paint) and "rss_kb: ...", the
// resident set of the program and of the ICMP helper it starts ahead of the first trace.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/form1.h"
#include "app/system_services.h"

namespace {

// Milliseconds since the kernel started this process.
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();  // field 22 of the whole line
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK)) * 1000.0;
}

// VmRSS of /proc/<pid>/status.
long rssKb(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Ours and our children's: the helper started ahead of need counts against the program.
long rssKbWithChildren() {
    long kb = rssKb(QStringLiteral("self"));
    const QByteArray self = QByteArray::number(static_cast<qint64>(::getpid()));
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // After the command's closing parenthesis: state, then the parent's PID.
        if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1) == self) kb += rssKb(pid);
    }
    return kb;
}

class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && shownMs < 0) {
            shownMs = msSinceProcessStart();
            // Time for the helper started once the window is up to be running.
            QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        }
        return false;
    }
    double shownMs = -1;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SystemServices system({{OSTRELLE_PROBE_PATH}});
    Form1 form(system.services());
    FirstPaint watch;
    form.centralWidget()->installEventFilter(&watch);
    form.show();
    QApplication::exec();
    std::printf("shown_ms: %.1f\nrss_kb: %ld\n", watch.shownMs, rssKbWithChildren());
    return 0;
}

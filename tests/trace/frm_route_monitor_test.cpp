// The route monitor's window on a scripted sender and a clock of the test's: Start, Stop and
// Reset, the table's rows and muted loss, a selected hop's chart, what it says when it cannot
// start, that it paints nothing while hidden, and an hour of rounds in bounded memory.
#include "trace/frm_route_monitor.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <utility>

#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_name_lookups.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scripted_echo_sender.h"
#include "tests/support/wait_past.h"
#include "trace/honest_loss.h"
#include "trace/hop_chart.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using test::answered;
using test::echoed;
using test::lost;

const std::string kTarget = "192.0.2.9";

// Two routers and the target; router 2 answers every other probe, the rest every one.
trace::EchoResult limitingPath(int ttl, int attempt) {
    if (ttl == 1) return answered("10.0.0.1", 1000 + 10 * attempt);
    if (ttl == 2) return attempt % 2 ? lost() : answered("10.0.1.2", 2000);
    return echoed(kTarget, 3000);
}

class RouteMonitorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        ui::setMessageSink(&messages);
        resolver.hosts["target.test"] = kTarget;
        sender.path = limitingPath;
        open();
    }
    void TearDown() override {
        window.reset();
        ui::setMessageSink(nullptr);
    }
    void open() {
        window = std::make_unique<frmRouteMonitor>(
            trace::RouteMonitorServices{resolver, sender, names, [this] { return now; }},
            QStringLiteral("target.test"));
        QApplication::setActiveWindow(window.get());
    }

    // Rounds as the window's timer and notifier would run them, a second apart.
    void rounds(int count) {
        for (int i = 0; i < count; ++i) {
            now += 1s;
            window->advanceRounds();
            window->collectOutcomes();
        }
    }
    // What the window shows once its next frame has been painted.
    void paint() { test::waitPast(40ms); }

    QAbstractItemModel* model() { return window->grdHops->model(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) {
        return model()->data(model()->index(row, column), role).toString();
    }
    // The cells of a row that a test looks at: {column, text}.
    void expectRow(int row, std::initializer_list<std::pair<int, QString>> cells) {
        for (const auto& [column, text] : cells)
            EXPECT_EQ(cell(row, column), text) << "row " << row << ", column " << column;
    }
    void start() { QTest::mouseClick(window->cmdStart, Qt::LeftButton); }

    test::MessageRecorder messages;
    test::FakeHostResolver resolver;
    test::ScriptedEchoSender sender;
    test::FakeNameLookups names;
    core::Clock::time_point now = core::Clock::time_point() + 1h;
    std::unique_ptr<frmRouteMonitor> window;
};

TEST_F(RouteMonitorWindowTest, StartRoundsStopAndReset) {
    EXPECT_EQ(window->windowTitle(), "Route Monitor");
    EXPECT_EQ(window->txtAddress->text(), "target.test");
    EXPECT_DOUBLE_EQ(window->txtInterval->value(), 1.0);
    EXPECT_DOUBLE_EQ(window->txtInterval->minimum(), 0.1);
    EXPECT_FALSE(window->cmdStop->isEnabled());
    EXPECT_FALSE(window->mnuFileSaveReport->isEnabled());

    // Enter in the address box starts, and the first round goes at once.
    QTest::keyClick(window->txtAddress, Qt::Key_Return);
    window->collectOutcomes();
    EXPECT_TRUE(window->monitor().running());
    EXPECT_FALSE(window->cmdStart->isEnabled());
    EXPECT_FALSE(window->txtAddress->isEnabled());
    EXPECT_EQ(sender.sent.size(), 30u);
    rounds(3);
    paint();
    ASSERT_EQ(model()->rowCount(), 3);
    const QStringList headings = {"Hop", "Host", "Loss %", "Sent",  "Recv",  "Last",
                                  "Avg", "Best", "Worst",  "StDev", "Jitter"};
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
    // 1.00, 1.01, 1.02, 1.03 ms: the last, the mean (1.015 to 0.01 ms), each step.
    expectRow(0, {{0, "1"},
                  {1, "10.0.0.1"},
                  {2, "0.0"},
                  {3, "4"},
                  {4, "4"},
                  {5, "1.03"},
                  {6, "1.01"},
                  {10, "0.01"}});
    EXPECT_EQ(cell(1, 2), "50.0");
    EXPECT_EQ(cell(2, 1), QString::fromStdString(kTarget));
    EXPECT_EQ(window->lblStatus->text(), "Round 4 to 192.0.2.9");
    EXPECT_TRUE(window->mnuEditCopyReport->isEnabled());

    // Copy while it runs: the table so far, said to be running.
    window->mnuEditCopyReport->trigger();
    const QString copied = QGuiApplication::clipboard()->mimeData()->text();
    EXPECT_TRUE(copied.contains("|-- 192.0.2.9")) << copied.toStdString();
    EXPECT_TRUE(copied.contains(", running, after 4 rounds")) << copied.toStdString();
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("text/csv"));

    // Reset: the figures start afresh, the rounds go on.
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    paint();
    EXPECT_EQ(model()->rowCount(), 0);
    rounds(2);
    paint();
    ASSERT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(cell(2, 3), "2");

    // Stop: the helper goes, the figures stay.
    QTest::mouseClick(window->cmdStop, Qt::LeftButton);
    paint();
    EXPECT_FALSE(window->monitor().running());
    EXPECT_EQ(sender.closes, 1);
    EXPECT_TRUE(window->cmdStart->isEnabled());
    EXPECT_FALSE(window->cmdStop->isEnabled());
    EXPECT_EQ(window->lblStatus->text(), "Stopped after 2 rounds.");
    EXPECT_EQ(cell(2, 3), "2");
    const std::size_t sent = sender.sent.size();
    rounds(2);
    EXPECT_EQ(sender.sent.size(), sent);
    EXPECT_TRUE(messages.messages.empty());
}

// Loss that the router's own limit explains is muted and says why; the target's row counts.
TEST_F(RouteMonitorWindowTest, LossAtARouterAloneIsMutedWithItsReason) {
    sender.path = [](int ttl, int attempt) {
        if (ttl == 3) return attempt % 4 == 3 ? lost() : echoed(kTarget, 3000);
        return limitingPath(ttl, attempt);
    };
    start();
    rounds(7);
    paint();
    ASSERT_EQ(model()->rowCount(), 3);
    // Router 2 loses half, and the target a quarter: no hop beyond 2 answers all, so its
    // loss is loss too.
    EXPECT_EQ(cell(1, 2, Qt::ToolTipRole), "");
    EXPECT_EQ(cell(2, 2), "25.0");

    sender.path = limitingPath;
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    rounds(6);
    paint();
    EXPECT_EQ(cell(1, 2), "50.0");
    EXPECT_EQ(cell(1, 2, Qt::ToolTipRole), trace::kOwnAnswersNote);
    EXPECT_EQ(cell(1, 2, Qt::AccessibleDescriptionRole), trace::kOwnAnswersNote);
    const auto muted = model()->data(model()->index(1, 2), Qt::ForegroundRole).value<QBrush>();
    EXPECT_EQ(muted.color(), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(model()->data(model()->index(0, 2), Qt::ForegroundRole).isValid());
}

TEST_F(RouteMonitorWindowTest, TheTargetsChartByDefaultAndTheSelectedHopsOnceChosen) {
    start();
    rounds(5);
    paint();
    EXPECT_EQ(window->chtHop->ttl(), 3);
    EXPECT_EQ(window->chtHop->answeredPoints(), 6);
    EXPECT_EQ(window->chtHop->lostPoints(), 0);

    window->grdHops->selectRow(1);
    paint();
    EXPECT_EQ(window->chtHop->ttl(), 2);
    EXPECT_EQ(window->chtHop->answeredPoints(), 3);
    EXPECT_EQ(window->chtHop->lostPoints(), 3);
    // The choice stays across the rows' coming and going.
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    rounds(2);
    paint();
    EXPECT_EQ(window->chtHop->ttl(), 2);
    EXPECT_EQ(window->grdHops->selectionModel()->currentIndex().row(), 1);
}

TEST_F(RouteMonitorWindowTest, SeveralHostsOfATtlEachOnALineWithItsShare) {
    sender.path = [](int ttl, int attempt) {
        if (ttl == 2) return answered(attempt < 3 ? "10.0.1.2" : "10.1.0.2", 2000);
        return limitingPath(ttl, attempt);
    };
    start();
    rounds(3);
    paint();
    ASSERT_EQ(model()->rowCount(), 4);
    expectRow(1, {{0, "2"}, {1, "10.0.1.2: 3 of 4 answers (75 %)"}, {4, "4"}});
    expectRow(2, {{0, ""}, {1, "10.1.0.2: 1 of 4 answers (25 %)"}, {3, ""}, {5, "2.00"}});
}

TEST_F(RouteMonitorWindowTest, HopNamesAreLookedUpOnceAndShownBesideTheAddress) {
    start();
    window->mnuViewHopNames->trigger();
    rounds(1);
    paint();
    ASSERT_EQ(names.asked.size(), 3u);
    names.answer("10.0.1.2", "r2.lab");
    paint();
    EXPECT_EQ(cell(1, 1), "10.0.1.2 (r2.lab)");
    rounds(2);
    paint();
    EXPECT_EQ(names.asked.size(), 3u);
    // Off: those on their way are given up, those shown stay.
    window->mnuViewHopNames->trigger();
    EXPECT_EQ(names.pending(), 0u);
    EXPECT_EQ(cell(1, 1), "10.0.1.2 (r2.lab)");
}

TEST_F(RouteMonitorWindowTest, WhatItSaysWhenItCannotStartOrGoOn) {
    const struct {
        const char* name;
        const char* address;
        std::function<void()> arrange;
        std::string message;
    } cases[] = {
        {"a name that does not resolve", "nowhere.test", [] {}, "Unable to resolve the host name"},
        {"no permission", "target.test", [this] { sender.openOk = false; },
         "Unable to Open an Icmp File Handle\r\n\r\nPing sockets are not permitted."},
        {"a refused destination", "224.0.0.1",
         [this] {
             resolver.hosts["224.0.0.1"] = "224.0.0.1";
             sender.path = [](int, int) {
                 return test::unsent(
                     "224.0.0.1 is not a unicast address (224.0.0.0/4 is multicast)");
             };
         },
         "Unable to send the echo request: 224.0.0.1 is not a unicast address (224.0.0.0/4 is "
         "multicast)"},
        {"the helper gone", "target.test", [this] { sender.sendFails = true; },
         "The ICMP helper stopped answering, so the monitor has stopped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sender = {};
        sender.path = limitingPath;
        messages.messages.clear();
        c.arrange();
        window->txtAddress->setText(QString::fromLatin1(c.address));
        start();
        window->collectOutcomes();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(messages.messages[0].title, "Route Monitor");
        EXPECT_FALSE(window->monitor().running());
        EXPECT_TRUE(window->cmdStart->isEnabled());
    }
}

// Stop while the host's name is looked up ends the wait at once, and nothing starts.
TEST_F(RouteMonitorWindowTest, StopDuringTheLookupStartsNothing) {
    resolver.unanswered = 10s;
    window->txtAddress->setText("slow.test");
    QTimer::singleShot(50, window->cmdStop, [this] {
        EXPECT_TRUE(window->cmdStop->isEnabled());
        QTest::mouseClick(window->cmdStop, Qt::LeftButton);
    });
    const auto begun = core::Clock::now();
    start();
    EXPECT_LT(core::Clock::now() - begun, 5s);
    EXPECT_FALSE(window->monitor().running());
    EXPECT_EQ(sender.opens, 0);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(window->cmdStart->isEnabled());
}

// Hidden (minimised), the window paints nothing and redraws no chart; shown again, it catches up
// within a frame.
TEST_F(RouteMonitorWindowTest, NothingIsPaintedWhileHidden) {
    start();
    rounds(2);
    paint();
    EXPECT_EQ(window->chtHop->answeredPoints(), 3);
    window->showMinimized();
    QApplication::processEvents();
    int changes = 0;
    QObject::connect(model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    QObject::connect(model(), &QAbstractItemModel::modelReset, [&changes] { ++changes; });
    rounds(20);
    QTest::qWait(100);
    EXPECT_EQ(window->chtHop->answeredPoints(), 3);
    EXPECT_EQ(changes, 0);
    window->showNormal();
    paint();
    EXPECT_EQ(window->chtHop->answeredPoints(), 23);
    EXPECT_EQ(cell(2, 3), "23");
}

// The resident memory of this process, in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

// An hour of rounds, the chart painted all along: once its ten minutes are full, nothing
// grows.
TEST_F(RouteMonitorWindowTest, AnHourOfRoundsLeavesMemoryBounded) {
    start();
    long full = 0;
    for (int minute = 1; minute <= 60; ++minute) {
        rounds(60);
        // The double's own record of what was sent is no part of the window.
        sender.sent.clear();
        paint();
        if (minute == 11) full = residentBytes();
    }
    EXPECT_EQ(window->monitor().report().rounds, 3601);
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(cell(2, 3), "3601");
    // Ten minutes of rounds, one a second; the rest have left the ring.
    EXPECT_LE(window->chtHop->answeredPoints(), 601);
    EXPECT_GE(window->chtHop->answeredPoints(), 600);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps what is freed in quarantine: resident memory says nothing here.
    (void)full;
#else
    EXPECT_LT(residentBytes() - full, 1 << 20) << "grew from " << full;
#endif
}

}  // namespace

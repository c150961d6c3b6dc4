// PacedRepaint: a held window paints at most once a frame and never later than a frame after a
// change; the user's input and the release paint at once; other windows are not held.
#include "ui/paced_repaint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <utility>
#include <vector>

#include "tests/support/event_counter.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/wait_past.h"

namespace {

using namespace std::chrono_literals;

class PacedRepaintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(edit);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
    }
    QApplication& app = test::qtApp();
    // Paints of the label, as the report's paints are counted in the main window.
    test::EventCounter paints{QEvent::Paint, [this](QObject* o) { return o == label; }};

    QWidget window;
    QLabel* label = new QLabel(QStringLiteral("0"));
    QLineEdit* edit = new QLineEdit;
    ui::PacedRepaint repaints{&window, 16ms};
};

TEST_F(PacedRepaintTest, FastChangesPaintOnceAFrameAndAreReadableAtOnce) {
    int beforePaint = 0;
    repaints.beforePaint([&] { ++beforePaint; });
    paints.count = 0;
    repaints.hold();
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 160) {
        label->setText(QString::number(++changes));
        QApplication::processEvents();
        EXPECT_EQ(label->text(), QString::number(changes));
        QTest::qSleep(1);
    }
    const qint64 took = clock.elapsed();
    EXPECT_GT(changes, 50);
    EXPECT_GE(paints.count, 2);
    EXPECT_LE(paints.count, took / 16 + 2);
    EXPECT_EQ(beforePaint, paints.count);

    // What waited is painted as soon as the loop that held it returns.
    label->setText(QStringLiteral("last"));
    const int held = paints.count;
    repaints.release();
    EXPECT_EQ(beforePaint, held + 1);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, held + 1);
}

TEST_F(PacedRepaintTest, ChangeIsPaintedWithinAFrameWithoutAnotherYield) {
    repaints.hold();
    label->setText(QStringLiteral("1"));
    QApplication::processEvents();  // inside the first frame: waits
    paints.count = 0;
    test::waitPast(60ms);  // as a probe's wait turns the event loop
    EXPECT_EQ(paints.count, 1);
    repaints.release();
}

TEST_F(PacedRepaintTest, LoopThatOnlyYieldsIsPaintedEveryOtherFrame) {
    // As a trace whose answers are all read without sleeping: no wait turns the event loop.
    // A loaded machine may not run the loop for tens of milliseconds, so each yield is judged by
    // when it came: one that starts two frames after the last paint paints, once a yield before
    // it has seen the change waiting.
    paints.count = 0;
    repaints.hold();
    QElapsedTimer clock;
    clock.start();
    std::chrono::nanoseconds lastPaint{0};  // hold() started the first frame, just before
    bool changeSeen = false;
    std::vector<std::chrono::nanoseconds> unpainted;
    for (int changes = 1; clock.elapsed() < 160; ++changes) {
        label->setText(QString::number(changes));
        const std::chrono::nanoseconds start{clock.nsecsElapsed()};
        const int before = paints.count;
        repaints.yield();
        if (paints.count != before) {
            lastPaint = std::chrono::nanoseconds(clock.nsecsElapsed());
            changeSeen = false;
            continue;
        }
        if (changeSeen && start - lastPaint >= 32ms) unpainted.push_back(start - lastPaint);
        changeSeen = true;
    }
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(unpainted.empty()) << unpainted.size() << " yields, the first "
                                   << unpainted.front().count() / 1000 << " us after a paint";
    EXPECT_LE(paints.count, took / 16 + 2);
    repaints.release();
}

TEST_F(PacedRepaintTest, RequestedFramePaintsWhatBeforePaintMarks) {
    // A change whose area is only known at the frame: beforePaint marks it, and it is painted.
    bool marked = false;
    repaints.beforePaint([&] {
        if (!std::exchange(marked, true)) label->update();
    });
    repaints.hold();
    paints.count = 0;
    repaints.request();
    test::waitPast(40ms);
    EXPECT_TRUE(marked);
    EXPECT_EQ(paints.count, 1);
    repaints.release();
}

TEST_F(PacedRepaintTest, InputPaintsAtOnceAndOtherWindowsAreNotHeld) {
    QLabel other(QStringLiteral("other"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    test::EventCounter otherPaints(QEvent::Paint, [&](QObject* o) { return o == &other; });
    repaints.hold();
    label->setText(QStringLiteral("1"));
    QApplication::processEvents();
    paints.count = 0;

    QTest::keyClick(edit, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_GE(paints.count, 1) << "the typing and what waited show without waiting for the frame";
    EXPECT_EQ(edit->text(), "a");

    other.setText(QStringLiteral("changed"));
    QApplication::processEvents();
    EXPECT_EQ(otherPaints.count, 1);
    repaints.release();
}

}  // namespace

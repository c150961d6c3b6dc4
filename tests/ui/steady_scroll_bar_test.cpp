// SteadyScrollBar: a new page step repaints the bar only when it moves the slider; values, ranges
// and steps that lengthen the slider repaint as in any scroll bar; drawn in stripes, it shows the
// pixels a scroll bar of the application's style shows.
#include "ui/steady_scroll_bar.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScreen>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/event_counter.h"
#include "tests/support/qt_test_app.h"

namespace {

struct Change {
    const char* name;
    int maximum;  // the range is 0..maximum before and after the change
    std::function<void(QScrollBar&)> change;
    bool repaints;
};

TEST(SteadyScrollBarTest, RepaintsOnlyWhatShows) {
    test::qtApp();
    const Change changes[] = {
        {"page step, all of it in view", 0, [](QScrollBar& b) { b.setPageStep(30); }, false},
        {"single step, all of it in view", 0, [](QScrollBar& b) { b.setSingleStep(3); }, false},
        {"page step, slider shorter", 100, [](QScrollBar& b) { b.setPageStep(30); }, true},
        {"value", 100, [](QScrollBar& b) { b.setValue(50); }, true},
        {"range, from nothing to scroll", 0, [](QScrollBar& b) { b.setMaximum(100); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ui::SteadyScrollBar bar(Qt::Vertical);
        bar.resize(16, 300);
        bar.setRange(0, c.maximum);
        bar.setPageStep(10);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        QTest::qWait(20);
        test::EventCounter paints(QEvent::Paint, [&](QObject* o) { return o == &bar; });
        c.change(bar);
        QTest::qWait(20);
        EXPECT_EQ(paints.count > 0, c.repaints);
    }
}

// The bar as the user sees it: painted into its window's backing store, over the window's pixels.
QImage shown(QWidget& window, QScrollBar& bar) {
    bar.repaint();
    const QRect at = bar.geometry();
    return window.screen()
        ->grabWindow(window.winId(), at.x(), at.y(), at.width(), at.height())
        .toImage();
}

TEST(SteadyScrollBarTest, ShowsWhatTheStyleDraws) {
    test::qtApp();
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        QSize size;
        int maximum;
        int value;
        bool pressed;  // on the slider
    };
    const Case cases[] = {
        {"all in view, tall", Qt::Vertical, {16, 361}, 0, 0, false},
        {"at the top", Qt::Vertical, {16, 361}, 100, 0, false},
        {"in the middle, not a whole number of stripes", Qt::Vertical, {16, 333}, 100, 37, false},
        {"one stripe and a row", Qt::Vertical, {16, 47}, 100, 10, false},
        {"at the end", Qt::Vertical, {16, 361}, 100, 100, false},
        {"slider pressed", Qt::Vertical, {16, 361}, 100, 50, true},
        {"short", Qt::Vertical, {16, 60}, 100, 50, false},
        {"horizontal, drawn whole", Qt::Horizontal, {321, 16}, 100, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(720, 400);
        ui::SteadyScrollBar steady(c.orientation, &window);
        QScrollBar plain(c.orientation, &window);
        steady.move(10, 10);
        plain.move(360, 10);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QScrollBar* bar : {static_cast<QScrollBar*>(&steady), &plain}) {
            bar->resize(c.size);
            bar->setRange(0, c.maximum);
            bar->setPageStep(40);
            bar->setValue(c.value);
            if (!c.pressed) continue;
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                              QStyle::SC_ScrollBarSlider, bar);
            QTest::mousePress(bar, Qt::LeftButton, {}, slider.center());
            ASSERT_TRUE(bar->isSliderDown());
        }
        EXPECT_EQ(shown(window, steady), shown(window, plain));
    }
}

// Milliseconds a repaint of bar takes while every thread of Qt's pool is kept busy for a second:
// a paint that hands part of its work to the pool waits for them.
qint64 repaintWithThePoolBusy(QScrollBar& bar) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore busy;
    for (int i = 0; i < threads; ++i) pool->start([&busy] { busy.acquire(); });
    std::thread release([&busy, threads] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        busy.release(threads);
    });
    QElapsedTimer painting;
    painting.start();
    bar.repaint();
    const qint64 took = painting.elapsed();
    release.join();
    pool->waitForDone();
    return took;
}

// What the stripes are for: a tall bar paints on the painting thread alone, also where a long
// slider's outline runs down a whole stripe (as Qt 6.4 draws it, this state is where a stripe of 95
// rows handed the outline to the pool).
TEST(SteadyScrollBarTest, PaintsWithoutQtsThreadPool) {
    test::qtApp();
    QWidget window;
    window.resize(200, 400);
    ui::SteadyScrollBar steady(Qt::Vertical, &window);
    QScrollBar plain(Qt::Vertical, &window);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&steady), &plain}) {
        bar->resize(16, 361);
        bar->setRange(0, 10);
        bar->setPageStep(40);
    }
    plain.move(100, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (repaintWithThePoolBusy(plain) < 500) GTEST_SKIP() << "this Qt paints a bar on one thread";
    EXPECT_LT(repaintWithThePoolBusy(steady), 500);
}

}  // namespace

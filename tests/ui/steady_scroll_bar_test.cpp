// SteadyScrollBar: a new page step repaints the bar only when it moves the slider; values, ranges
// and steps that lengthen the slider repaint as in any scroll bar.
#include "ui/steady_scroll_bar.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>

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

}  // namespace

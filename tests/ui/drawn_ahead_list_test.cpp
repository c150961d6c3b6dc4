// DrawnAheadList: entries drawn ahead show, at their first paint, the pixels the style draws,
// beside the vertical scroll bar and without it.
#include "ui/drawn_ahead_list.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>

#include "tests/support/qt_test_app.h"

namespace {

// Both images of a case come through this same repaint and grab, so a difference between them
// comes from the delegate.
QImage shown(QListWidget& list) {
    list.viewport()->repaint();
    return list.viewport()->grab().toImage();
}

TEST(DrawnAheadListTest, EntriesDrawnAheadLookAsTheStyleDrawsThem) {
    test::qtApp();
    const struct {
        const char* what;
        int entries;
        bool bar;
    } cases[] = {{"fewer entries than fit", 4, false}, {"more than fit, scrolled down", 40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::DrawnAheadList list;
        list.setUniformItemSizes(true);
        list.resize(80, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        QStringList texts;
        for (int ttl = 1; ttl <= 64; ++ttl) texts.append(QString::number(ttl));
        // The texts "1" to "64" are handed over before any item exists, and they include every
        // entry added below, whether 4 or 40.
        list.drawAhead(texts);
        for (int ttl = 1; ttl <= c.entries; ++ttl) list.addItem(QString::number(ttl));
        list.scrollToBottom();
        QApplication::processEvents();
        // Guards the premise of the case: with 40 entries the bar must take its share of the
        // width, with 4 it must not.
        ASSERT_EQ(list.verticalScrollBar()->isVisible(), c.bar);
        // Taken before the delegate is replaced, while the entries drawn ahead can still be used.
        const QImage ahead = shown(list);
        list.setItemDelegate(new QStyledItemDelegate(&list));
        EXPECT_EQ(ahead, shown(list));
    }
}

}  // namespace

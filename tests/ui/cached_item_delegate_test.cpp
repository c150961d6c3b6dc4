// CachedItemDelegate: a list draws the same pixels with it as the style draws, whether an item is
// drawn afresh or copied, plain, selected with the focus, or drawn by the style itself (an icon).
#include "ui/cached_item_delegate.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPixmap>
#include <QTest>

#include "tests/support/qt_test_app.h"

namespace {

QImage shown(QListWidget& list) {
    list.viewport()->repaint();
    return list.viewport()->grab().toImage();
}

TEST(CachedItemDelegateTest, DrawsWhatTheStyleDraws) {
    test::qtApp();
    QListWidget list;
    list.resize(80, 200);
    for (int ttl = 1; ttl <= 8; ++ttl) list.addItem(QString::number(ttl));
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    list.addItem(new QListWidgetItem(icon, QStringLiteral("9")));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "an item selected, the list focused" : "plain items");
        if (current) {
            list.setFocus();
            list.setCurrentRow(3);
        }
        list.setItemDelegate(new QStyledItemDelegate(&list));
        const QImage byStyle = shown(list);
        list.setItemDelegate(new ui::CachedItemDelegate(&list));
        EXPECT_EQ(shown(list), byStyle) << "drawn";
        EXPECT_EQ(shown(list), byStyle) << "drawn for the copy";
        EXPECT_EQ(shown(list), byStyle) << "copied";
    }
}

}  // namespace

// The program's icon: every rendered size reaches the windows through the resources.
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>

#include "tests/support/qt_test_app.h"

namespace {

TEST(ProgramIcon, HoldsEverySizeAsDrawnPixels) {
    test::qtApp();
    const QIcon icon = ui::programIcon();
    QList<int> sizes;
    for (const QSize& size : icon.availableSizes()) sizes.append(size.width());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));

    // The tile's centre is opaque at the smallest size too: the artwork was rendered, not
    // an empty canvas.
    const QImage small = icon.pixmap(16, 16).toImage();
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(small.pixel(8, 8)), 255);
}

}  // namespace

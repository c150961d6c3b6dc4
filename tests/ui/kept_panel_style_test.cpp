// KeptPanelStyle: a line edit shows the same pixels with it as with the application's style, its
// panel drawn afresh or copied, plain, focused, disabled or read-only.
#include "ui/kept_panel_style.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPixmapCache>
#include <QTest>
#include <QWidget>

#include "tests/support/qt_test_app.h"

namespace {

QImage shown(QLineEdit& edit) {
    edit.repaint();
    return edit.grab().toImage();
}

TEST(KeptPanelStyleTest, DrawsWhatTheStyleDraws) {
    test::qtApp();
    // The pixmap cache is shared by the whole process, so pixmaps left by earlier tests must not
    // serve the first drawing here.
    QPixmapCache::clear();
    QWidget window;
    window.resize(320, 100);
    QLineEdit byStyle(QStringLiteral("192.0.2.7"), &window);
    QLineEdit kept(QStringLiteral("192.0.2.7"), &window);
    // Holds the focus whenever neither compared edit should have it.
    QLineEdit elsewhere(&window);
    // Both compared edits have the same text and the same 297 by 19 size, so their images can be
    // equal although their positions differ.
    byStyle.setGeometry(10, 10, 297, 19);
    kept.setGeometry(10, 40, 297, 19);
    elsewhere.setGeometry(10, 70, 40, 19);
    ui::keepPanels(&kept);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char* name;
        void (*set)(QLineEdit&);
    };
    const Case cases[] = {
        {"plain", [](QLineEdit&) {}},
        {"focused", [](QLineEdit& e) { e.setFocus(); }},
        {"disabled", [](QLineEdit& e) { e.setEnabled(false); }},
        {"read-only", [](QLineEdit& e) { e.setReadOnly(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // States would otherwise carry over: after "focused", the kept edit still has the focus,
        // and after "disabled", both edits are still disabled.
        elsewhere.setFocus();
        for (QLineEdit* e : {&byStyle, &kept}) {
            e->setEnabled(true);
            e->setReadOnly(false);
        }
        c.set(byStyle);
        // Grabbed before the kept edit changes state, because only one edit in the window can have
        // the focus at a time.
        const QImage expected = shown(byStyle);
        elsewhere.setFocus();
        c.set(kept);
        EXPECT_EQ(shown(kept), expected) << "drawn";
        EXPECT_EQ(shown(kept), expected) << "copied";
    }
}

}  // namespace

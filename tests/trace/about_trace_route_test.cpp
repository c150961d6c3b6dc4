// The About window: caption, border, controls, focus, and that nothing of it outlives closing.
#include "trace/about_trace_route.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/support/qt_test_app.h"
#include "ui/twips.h"

namespace {

// Each test gets a window of its own, built on the shared application. Nothing here calls show(),
// so the visibility check relies on the constructor showing the window.
class AboutTraceRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        window = new AboutTraceRoute;
        // Makes a close delete the window instead of only hiding it, which the QPointer then
        // reports by turning null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt reports a focus widget only for the active window, so the focus check needs this even
        // where no window manager activates anything.
        QApplication::setActiveWindow(window);
    }
    // After a test that closed the window the pointer is null, and deleting null does nothing.
    void TearDown() override { delete window.data(); }
    template <class W>
    W* child(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    QPointer<AboutTraceRoute> window;
};

TEST_F(AboutTraceRouteTest, ShowsItselfFixedWithFocusOnOk) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "About Trace Route");
    EXPECT_EQ(window->size(), QSize(ui::twipsToPixels(8010), ui::twipsToPixels(5745)));
    // Equal limits are what stop the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(child<QPushButton>("OKButton")->text(), "OK");
    EXPECT_EQ(child<QPushButton>("cmdClose")->text(), "Close");
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("OKButton"));
    EXPECT_EQ(child<QPushButton>("OKButton")->nextInFocusChain(), child<QPlainTextEdit>("Text1"));
    const QString text = child<QPlainTextEdit>("Text1")->toPlainText();
    EXPECT_TRUE(text.startsWith("Tracing the Route to a Host\n"));
    EXPECT_GT(text.size(), 2000);
    EXPECT_TRUE(text.contains("time exceeded"));
}

TEST_F(AboutTraceRouteTest, EnterOnOkDoesNothingAndCloseUnloads) {
    QTest::keyClick(child<QPushButton>("OKButton"), Qt::Key_Return);
    QTest::keyClick(child<QPushButton>("OKButton"), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    // The edit marks this window's text, so the last check can tell that a new window starts from
    // its own text again.
    child<QPlainTextEdit>("Text1")->setPlainText("typed by the user");
    QTest::mouseClick(child<QPushButton>("cmdClose"), Qt::LeftButton);
    // Closing only posts the deletion, and processEvents() would leave it queued, so it is
    // delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    window = new AboutTraceRoute;
    EXPECT_TRUE(child<QPlainTextEdit>("Text1")->toPlainText().startsWith("Tracing the Route"));
}

}  // namespace

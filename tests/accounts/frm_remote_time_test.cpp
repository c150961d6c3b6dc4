// frmRemoteTime on the offscreen platform, its records from a scripted source.
#include "accounts/frm_remote_time.h"

#include <QLineEdit>
#include <QPushButton>

#include "accounts/general_date.h"
#include "tests/accounts/window_test_support.h"
#include "tests/support/scripted_time_of_day.h"

namespace {

struct FrmRemoteTimeTest : test::AccountWindowTest<frmRemoteTime> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        accounts::TimeOfDayInfo tod;
        tod.tod_year = 2002, tod.tod_month = 3, tod.tod_day = 14, tod.tod_hours = 3,
        tod.tod_mins = 10, tod.tod_timezone = 300;
        source.record = tod;
        open(source);
    }
    // The lookups that leaving the name box starts run from the event loop.
    void settle() { QApplication::processEvents(); }
    QString expectedTime() const { return accounts::generalDateText({2002, 3, 13, 22, 10, 0}); }

    test::ScriptedTimeOfDay source;
};

TEST_F(FrmRemoteTimeTest, OpensInItsDesignedState) {
    EXPECT_EQ(window->windowTitle(), "Get System Time (MUST be ran from NT based system)");
    test::expectBareFixedFrame(window, 4815, 3195);
    test::expectPlaces(window, {{"Label1", 120, 240, 4575, 255},
                                {"txtSystem", 600, 600, 3495, 375},
                                {"Label2", 120, 1080, 2895, 255},
                                {"txtTime", 600, 1440, 3495, 375},
                                {"cmdGet", 1440, 2160, 1695, 375},
                                {"cmdClose", 1440, 2640, 1695, 375}});
    test::expectBoldCaption(window->Label1, "Computer Name (Leave Blank for current computer)");
    test::expectBoldCaption(window->Label2, "System Date and Time");
    EXPECT_EQ(window->txtSystem->text(), "");
    EXPECT_EQ(window->txtTime->text(), "");
    EXPECT_FALSE(window->txtTime->isEnabled());
    EXPECT_EQ(window->cmdGet->text(), "Get");
    EXPECT_EQ(window->cmdClose->text(), "C&lose");
    EXPECT_EQ(QApplication::focusWidget(), window->txtSystem);
    settle();
    EXPECT_TRUE(source.serverNames.empty());
}

TEST_F(FrmRemoteTimeTest, GetFromTheNameBoxLooksUpTwiceAndShowsTheLocalTime) {
    window->txtSystem->setText("ws01");
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    EXPECT_EQ(source.serverNames, (std::vector<std::string>{"\\\\ws01", "\\\\ws01"}));
    EXPECT_EQ(window->txtTime->text(), expectedTime());

    // From anywhere else, one lookup per click.
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    EXPECT_EQ(source.serverNames.size(), 3u);
}

TEST_F(FrmRemoteTimeTest, LeavingTheNameBoxLooksUpButSwitchingWindowsDoesNot) {
    QTest::keyClick(window->txtSystem, Qt::Key_Tab);
    settle();
    EXPECT_EQ(source.serverNames, std::vector<std::string>{""});
    EXPECT_EQ(window->txtTime->text(), expectedTime());

    window->txtSystem->setFocus();
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window->txtSystem, &away);
    settle();
    EXPECT_EQ(source.serverNames.size(), 1u);
}

TEST_F(FrmRemoteTimeTest, NoRecordEmptiesTheTime) {
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    EXPECT_FALSE(window->txtTime->text().isEmpty());
    source.record.reset();
    window->cmdGet->setFocus();
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    EXPECT_EQ(window->txtTime->text(), "");
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(FrmRemoteTimeTest, AClickDuringAWaitingLookupRunsAfterItNotInsideIt) {
    window->cmdGet->setFocus();
    int depth = 0, deepest = 0;
    source.during = [&] {
        deepest = std::max(deepest, ++depth);
        if (source.serverNames.size() == 1) window->cmdGet_Click();
        --depth;
    };
    window->cmdGet_Click();
    EXPECT_EQ(source.serverNames.size(), 2u);
    EXPECT_EQ(deepest, 1);
}

TEST_F(FrmRemoteTimeTest, ClosingDuringALookupEndsItAndClosesAfterwards) {
    window->cmdGet->setFocus();
    source.during = [&] {
        window->cmdGet_Click();  // queued behind this one, and dropped by the close
        window->close();
        EXPECT_TRUE(window->isVisible());  // not under the running lookup
    };
    window->cmdGet_Click();
    EXPECT_EQ(source.serverNames.size(), 1u);
    EXPECT_TRUE(closedAndGone());
}

TEST_F(FrmRemoteTimeTest, CloseUnloadsTheWindow) {
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    settle();
    EXPECT_TRUE(closedAndGone());
}

}  // namespace

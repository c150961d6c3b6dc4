// frmRemoteTime on the offscreen platform, its records from a scripted source.
#include "accounts/frm_remote_time.h"

#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "accounts/general_date.h"
#include "accounts/named_sources.h"
#include "tests/accounts/stand_in_helper.h"
#include "tests/accounts/window_test_support.h"
#include "tests/support/scripted_time_of_day.h"

namespace {

struct FrmRemoteTimeTest : test::AccountWindowTest<frmRemoteTime> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        accounts::TimeOfDayInfo tod;
        // 03:10 on 14 March less the 300 minutes of tod_timezone is 22:10 on 13 March, the value
        // expectedTime() builds. Crossing midnight makes the test cover the day as well as the
        // hour.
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
    EXPECT_TRUE(window->txtTime->isReadOnly());
    EXPECT_EQ(window->cmdGet->text(), "Get");
    EXPECT_EQ(window->cmdClose->text(), "C&lose");
    EXPECT_EQ(QApplication::focusWidget(), window->txtSystem);
    settle();
    EXPECT_TRUE(source.serverNames.empty());
}

TEST_F(FrmRemoteTimeTest, GetFromTheNameBoxLooksUpTwiceAndShowsTheLocalTime) {
    window->txtSystem->setText("ws01");
    // The click takes the focus from the name box, which starts one lookup, and the press itself
    // makes the second.
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    EXPECT_EQ(source.serverNames, (std::vector<std::string>{"\\\\ws01", "\\\\ws01"}));
    EXPECT_EQ(window->txtTime->text(), expectedTime());

    // From anywhere else, one lookup per click.
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    // Two from the first click and one from this: the focus was already on the button, so no name
    // box was left.
    EXPECT_EQ(source.serverNames.size(), 3u);
}

TEST_F(FrmRemoteTimeTest, LeavingTheNameBoxLooksUpButSwitchingWindowsDoesNot) {
    QTest::keyClick(window->txtSystem, Qt::Key_Tab);
    settle();
    // An empty name is passed on as it is, without the two backslashes put before "ws01".
    EXPECT_EQ(source.serverNames, std::vector<std::string>{""});
    EXPECT_EQ(window->txtTime->text(), expectedTime());

    window->txtSystem->setFocus();
    // Qt gives this reason when another window becomes active; the handler must tell it from the
    // user moving on within the window.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(window->txtSystem, &away);
    settle();
    EXPECT_EQ(source.serverNames.size(), 1u);
}

TEST_F(FrmRemoteTimeTest, TheTimeIsReachedByTabAndCopiedButNeverTakesInput) {
    // Drawn as any field is, not greyed out.
    EXPECT_TRUE(window->txtTime->isEnabled());
    EXPECT_EQ(window->txtTime->palette(), window->txtSystem->palette());
    std::vector<QWidget*> visited;
    for (int k = 0; k < 4; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{window->txtTime, window->cmdGet, window->cmdClose,
                                              window->txtSystem}));
    const QString shown = window->txtTime->text();
    EXPECT_EQ(shown, expectedTime());  // leaving the name box looked it up

    window->txtTime->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(window->txtTime, "typed");
    for (const QKeySequence keys : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo})
        QTest::keySequence(window->txtTime, keys);
    QTest::keyClick(window->txtTime, Qt::Key_Backspace);
    QTest::keyClick(window->txtTime, Qt::Key_Delete);
    EXPECT_EQ(window->txtTime->text(), shown);

    QTest::keySequence(window->txtTime, QKeySequence::SelectAll);
    QTest::keySequence(window->txtTime, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
}

TEST_F(FrmRemoteTimeTest, EnterInTheNameBoxGetsTheTimeOnceAndKeepsTheFocusThere) {
    window->txtSystem->setText("ws01");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        source.serverNames.clear();
        window->txtTime->clear();
        QTest::keyClick(window->txtSystem, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
        EXPECT_EQ(source.serverNames, std::vector<std::string>{"\\\\ws01"}) << key;
        EXPECT_EQ(window->txtTime->text(), expectedTime()) << key;
        EXPECT_EQ(QApplication::focusWidget(), window->txtSystem) << key;
    }
}

TEST_F(FrmRemoteTimeTest, NoRecordEmptiesTheTime) {
    // Fills the time first, so that its emptying below can be seen.
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    settle();
    EXPECT_FALSE(window->txtTime->text().isEmpty());
    source.record.reset();
    // With the focus off the name box the click makes the only lookup, and the text can be read
    // without settle().
    window->cmdGet->setFocus();
    QTest::mouseClick(window->cmdGet, Qt::LeftButton);
    EXPECT_EQ(window->txtTime->text(), "");
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(FrmRemoteTimeTest, PressesDuringALookupAreDroppedAndLeavingTheNameBoxRunsAfterIt) {
    window->cmdGet->setFocus();
    // depth rises on entering a lookup and falls on leaving it, so a deepest of 2 would mean one
    // ran inside another.
    int depth = 0, deepest = 0;
    source.during = [&] {
        deepest = std::max(deepest, ++depth);
        // Only the first lookup interferes; otherwise the one it causes would start more in turn.
        if (source.serverNames.size() == 1) {
            for (int press = 0; press < 3; ++press) window->cmdGet_Click();
            window->txtSystem->setFocus();
            QTest::keyClick(window->txtSystem, Qt::Key_Tab);
            settle();
        }
        --depth;
    };
    window->cmdGet_Click();
    // The first lookup plus the one for leaving the name box; the three presses add none. No
    // settle() comes before this line, so the second must have run before the outer call returned.
    EXPECT_EQ(source.serverNames.size(), 2u);
    EXPECT_EQ(deepest, 1);
}

TEST_F(FrmRemoteTimeTest, ClosingDuringALookupEndsItAndClosesAfterwards) {
    window->cmdGet->setFocus();
    source.during = [&] {
        window->cmdGet_Click();  // queued behind this one, and dropped by the close
        // The close is only noted here; the window has to outlive the lookup whose code is still
        // on the stack.
        window->close();
        EXPECT_TRUE(window->isVisible());  // not under the running lookup
    };
    window->cmdGet_Click();
    // Still one: the press made during the lookup was not carried out after it.
    EXPECT_EQ(source.serverNames.size(), 1u);
    EXPECT_TRUE(closedAndGone());
}

TEST_F(FrmRemoteTimeTest, CloseUnloadsTheWindow) {
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    settle();
    EXPECT_TRUE(closedAndGone());
}

// The window asking named computers through the stand-in helper.
struct NamedRemoteTimeTest : test::AccountWindowTest<frmRemoteTime> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        reopen();
    }
    // Gives a case a fresh window with no credentials left from the former one. The messages and
    // questions are cleared too, but the helper's log goes on, so runs have to be counted as a
    // difference.
    void reopen() {
        delete window.data();
        open(source);
        messages.messages.clear();
        prompt.askedFor.clear();
    }
    void settle() { QApplication::processEvents(); }
    // A press or a release on a button as the window system delivers it, modal dialogs and all.
    void mouse(QTest::MouseAction action, QWidget* button) {
        // The point is mapped to window coordinates and the event goes to the native window, so Qt
        // itself picks the receiver and holds the event back while a modal dialog is up.
        const QPoint at = button->mapTo(window, button->rect().center());
        if (action == QTest::MousePress)
            QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        else
            QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    static QString serverTime() { return accounts::generalDateText({2002, 3, 13, 22, 10, 0}); }

    test::StandInHelper helper;
    test::ScriptedCredentialsPrompt& prompt = helper.prompt;
    test::ScriptedTimeOfDay local;
    // Keeps references to local and the helper's client, so both must be declared before it.
    accounts::NamedTimeOfDay source{local, helper.client};
};

TEST_F(NamedRemoteTimeTest, GetFromTheNameBoxAsksAndWarnsOnceForItsTwoLookups) {
    struct Case {
        const char* what;
        const char* computer;
        bool answered;  // else Cancel
        std::size_t asked, boxes;
        long runs;
        QString time;
    };
    const Case cases[] = {
        // Refused, then let in with the password; the second lookup uses the one kept.
        {"logged on", "logon", true, 1, 0, 3, serverTime()},
        // Both refused anonymously, the user asked once.
        {"cancelled", "logon", false, 1, 0, 2, ""},
        {"no smb.conf", "broken", false, 0, 1, 2, ""},
        {"port 445 closed", "closed", false, 0, 1, 2, ""},
        {"no time service", "noservice", false, 0, 1, 2, ""},
    };
    for (const Case& c : cases) {
        reopen();
        const long runsBefore = helper.log.runs();
        if (c.answered) helper.giveRightPassword();
        window->txtSystem->setText(c.computer);
        window->txtTime->setText("stale");
        window->txtSystem->setFocus();
        // A box comes once the time shows what the lookups came to.
        std::vector<QString> timeUnderBox;
        messages.during = [&](const std::string&) {
            timeUnderBox.push_back(window->txtTime->text());
        };
        QTest::mouseClick(window->cmdGet, Qt::LeftButton);
        settle();
        EXPECT_EQ(helper.log.runs() - runsBefore, c.runs) << c.what;
        EXPECT_EQ(prompt.askedFor.size(), c.asked) << c.what;
        EXPECT_EQ(messages.messages.size(), c.boxes) << c.what;
        EXPECT_EQ(timeUnderBox, std::vector<QString>(c.boxes, c.time)) << c.what;
        for (const auto& box : messages.messages)
            EXPECT_EQ(box.icon, core::MessageIcon::Warning) << c.what;
        EXPECT_EQ(window->txtTime->text(), c.time) << c.what;
    }
    messages.during = nullptr;
    // The next press is a new request: it asks again after a Cancel.
    window->txtSystem->setText("logon");
    window->cmdGet_Click();
    EXPECT_EQ(prompt.askedFor.size(), 1u);
}

TEST_F(NamedRemoteTimeTest, CredentialsServeTheComputerUntilItsNameChanges) {
    helper.giveRightPassword();
    window->txtSystem->setText("logon");
    window->cmdGet_Click();
    window->cmdGet_Click();
    EXPECT_EQ(window->txtTime->text(), serverTime());
    EXPECT_EQ(prompt.askedFor.size(), 1u);
    // The name ends up as it was, but the change in between is enough to drop the credentials, so
    // the next press asks again.
    window->txtSystem->setText("logon2");
    window->txtSystem->setText("logon");
    helper.giveRightPassword();
    window->cmdGet_Click();
    EXPECT_EQ(prompt.askedFor.size(), 2u);
    EXPECT_EQ(window->txtTime->text(), serverTime());
}

TEST_F(NamedRemoteTimeTest, CloseClosesWhenALookupAsksBetweenItsPressAndRelease) {
    enum class Press { LeavingTheNameBox, DuringALookup };
    for (const Press timing : {Press::LeavingTheNameBox, Press::DuringALookup}) {
        reopen();
        // The real prompt is a modal dialog: a release while it is up never reaches the window.
        bool released = false;
        // Stands in for the real prompt should a question come up: the timer fires inside the
        // dialog's own loop, delivers the release there, where the window cannot get it, and then
        // ends the dialog.
        prompt.during = [&] {
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [&] {
                mouse(QTest::MouseRelease, window->cmdClose);
                released = true;
                dialog.reject();
            });
            dialog.exec();
        };
        window->txtSystem->setFocus();
        if (timing == Press::LeavingTheNameBox) {
            window->txtSystem->setText("logon");
            // The press moves the focus from the name box, and settle() then runs the lookup this
            // starts before any release has come.
            mouse(QTest::MousePress, window->cmdClose);
            settle();
        } else {
            window->txtSystem->setText("slowlogon");
            // Fires while the lookup started by the Tab key below is still waiting; the qWait
            // leaves time for it all to finish.
            QTimer::singleShot(100, window, [&] { mouse(QTest::MousePress, window->cmdClose); });
            QTest::keyClick(window->txtSystem, Qt::Key_Tab);
            settle();
            QTest::qWait(500);
        }
        // The release is sent once only, and not at all if the press has already closed the
        // window.
        if (!released && window) mouse(QTest::MouseRelease, window->cmdClose);
        settle();
        EXPECT_TRUE(closedAndGone()) << static_cast<int>(timing);
        // Closing ended the lookup before it could ask, so the dialog scripted above is not
        // expected to appear.
        EXPECT_TRUE(prompt.askedFor.empty()) << static_cast<int>(timing);
    }
}

TEST_F(NamedRemoteTimeTest, ShowsTheBusyPointerWhileItWaitsAndNotWhileItAsks) {
    const auto pointer = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    };
    // Both start as the opposite of what is expected, so a callback that never ran fails the test.
    Qt::CursorShape waiting = Qt::ArrowCursor, asking = Qt::WaitCursor;
    bool usable = false;
    // Needs the "slow" computer to take longer than 100 ms and the waiting click to keep the event
    // loop running.
    QTimer::singleShot(100, window, [&] {
        waiting = pointer();
        usable = window->cmdGet->isEnabled() && window->cmdClose->isEnabled() &&
                 window->txtSystem->isEnabled();
    });
    window->txtSystem->setText("slow");
    window->cmdGet_Click();
    EXPECT_EQ(waiting, Qt::WaitCursor);
    EXPECT_TRUE(usable);
    // Override cursors stack in Qt, so one left behind would keep the busy pointer over the whole
    // program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    prompt.during = [&] { asking = pointer(); };
    window->txtSystem->setText("logon");
    window->cmdGet_Click();
    EXPECT_EQ(prompt.askedFor.size(), 1u);
    // The busy pointer is lifted for the question, since the user has to act in the dialog.
    EXPECT_EQ(asking, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

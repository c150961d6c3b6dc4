// frmShowAllLoggedIn on the offscreen platform, its accounts from a scripted source.
#include "accounts/frm_show_all_logged_in.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "accounts/named_sources.h"
#include "tests/accounts/stand_in_helper.h"
#include "tests/accounts/window_test_support.h"
#include "tests/support/scripted_user_enum.h"

namespace {

using accounts::kErrorMoreData;
using accounts::kNerrSuccess;
using test::batch;

struct FrmShowAllLoggedInTest : test::AccountWindowTest<frmShowAllLoggedIn> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        open(source);
    }
    void script(std::deque<accounts::UserEnumBatch> batches) { source.batches = batches; }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < window->lstUsers->count(); ++i)
            out << window->lstUsers->item(i)->text();
        return out;
    }
    // Also checks the title and icon of each box on the way. The messages are not cleared between
    // presses, so the result covers all since the window opened.
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& m : messages.messages) {
            EXPECT_EQ(m.title, "");  // the program's title
            EXPECT_EQ(m.icon, core::MessageIcon::None);
            texts.push_back(m.text);
        }
        return texts;
    }

    test::ScriptedUserEnum source;
};

TEST_F(FrmShowAllLoggedInTest, OpensInItsDesignedState) {
    EXPECT_EQ(window->windowTitle(), "Show Logged In Users (NT Based Systems ONLY)");
    test::expectBareFixedFrame(window, 6390, 3195);
    test::expectPlaces(window, {{"Label1", 120, 120, 4815, 255},
                                {"txtServerName", 360, 360, 5775, 285},
                                {"lstUsers", 360, 840, 5775, 1230},
                                {"cmdGetUsers", 2520, 2280, 1335, 375},
                                {"cmdClose", 2520, 2760, 1335, 375}});
    EXPECT_EQ(window->Label1->text(), "Server Name (Blank for current Domain)");
    EXPECT_EQ(window->cmdGetUsers->text(), "Get Users");
    EXPECT_EQ(window->cmdClose->text(), "C&lose");
    EXPECT_EQ(window->txtServerName->text(), "");
    EXPECT_EQ(window->lstUsers->count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), window->txtServerName);
}

TEST_F(FrmShowAllLoggedInTest, AnnouncesEachAccountAndAppendsThemPressAfterPress) {
    // kErrorMoreData makes the window call again and kNerrSuccess ends the run, so these three
    // batches take three calls.
    script({batch(kErrorMoreData, u"anna"), batch(kErrorMoreData, u"bert"),
            batch(kNerrSuccess, u"J\u00f6rg")});
    window->txtServerName->setText("ws01");
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"anna", "bert", "J\u00f6rg"}));
    EXPECT_EQ(lines(), (QStringList{"anna", "bert", "J\u00f6rg"}));
    EXPECT_EQ(source.calls.front().first, "\\\\ws01");

    script({batch(kNerrSuccess, u"carl")});
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    // The list is not cleared by a new press, so carl follows the three names already there.
    EXPECT_EQ(lines(), (QStringList{"anna", "bert", "J\u00f6rg", "carl"}));
}

TEST_F(FrmShowAllLoggedInTest, EscapeEndsThePressesAnnouncementsAndTheListIsStillComplete) {
    const std::deque<accounts::UserEnumBatch> four = {
        batch(kErrorMoreData, u"anna"), batch(kErrorMoreData, u"bert"),
        batch(kErrorMoreData, u"carl"), batch(kNerrSuccess, u"dora")};
    script(four);
    messages.escapeAt = 2;
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(lines(), (QStringList{"anna", "bert", "carl", "dora"}));
    EXPECT_EQ(source.calls.size(), 4u);

    // The next press announces again.
    messages.messages.clear();
    messages.escapeAt.reset();
    script(four);
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(messages.messages.size(), 4u);
    EXPECT_EQ(window->lstUsers->count(), 8);
}

TEST_F(FrmShowAllLoggedInTest, AFailingFirstCallAppendsOneEmptyLineAndNoBox) {
    // The code 5 is neither more data nor success and the batch names nobody; the run ends there,
    // yet a line is still added.
    script({batch(5)});
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(lines(), QStringList{""});
}

TEST_F(FrmShowAllLoggedInTest, EnterInTheServerNameGetsTheUsers) {
    script({batch(kNerrSuccess, u"anna")});
    window->txtServerName->setText("ws01");
    QTest::keyClick(window->txtServerName, Qt::Key_Return);
    EXPECT_EQ(source.calls.size(), 1u);
    EXPECT_EQ(lines(), QStringList{"anna"});
}

TEST_F(FrmShowAllLoggedInTest, APressDuringAnEnumerationIsIgnored) {
    script({batch(kErrorMoreData, u"anna"), batch(kNerrSuccess, u"bert")});
    source.during = [&] {
        // Pressing in the first call only keeps the test itself from nesting further. A press that
        // was obeyed would make calls of its own and take batches meant for the outer run.
        if (source.calls.size() == 1) QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    };
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(lines(), (QStringList{"anna", "bert"}));
}

TEST_F(FrmShowAllLoggedInTest, ClosingDuringAnEnumerationEndsItAndTheWindow) {
    script({batch(kErrorMoreData, u"anna"), batch(kErrorMoreData, u"bert"),
            batch(kNerrSuccess, u"carl")});
    source.during = [&] {
        // Closes during the second of three batches; carl's is then never asked for, which the
        // count of two calls shows.
        if (source.calls.size() == 2) window->close();
    };
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_TRUE(closedAndGone());
}

TEST_F(FrmShowAllLoggedInTest, ScrollsToTheFirstLineEachPressAdded) {
    const auto inSight = [&](int row) {
        // contains() wants the whole row inside the viewport, so a row cut off at the edge does
        // not count.
        return window->lstUsers->viewport()->rect().contains(
            window->lstUsers->visualItemRect(window->lstUsers->item(row)));
    };
    std::deque<accounts::UserEnumBatch> many;
    // Thirty names and a last one make 31 lines a press. The first press fills rows 0 to 30, so
    // the second starts at row 31; after both there are 62 rows, and the failure's empty line is
    // row 62, the 63rd.
    for (int k = 0; k < 30; ++k) many.push_back(batch(kErrorMoreData, u"someone"));
    many.push_back(batch(kNerrSuccess, u"last"));
    script(many);
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    script(many);
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_TRUE(inSight(31));  // the first of the second press
    script({batch(5)});        // a failure: one empty line
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    ASSERT_EQ(window->lstUsers->count(), 63);
    EXPECT_TRUE(inSight(62));
}

TEST_F(FrmShowAllLoggedInTest, WidePtrToStringReadsUpToTheNul) {
    // The length of 5 keeps the NUL and the "cd" after it in the string; without it the literal
    // would end at "ab" and the test would prove nothing.
    script({batch(kNerrSuccess, std::u16string(u"ab\0cd", 5))});
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    EXPECT_EQ(lines(), QStringList{"ab"});
}

// The window listing a named computer through the stand-in helper.
struct NamedShowAllLoggedInTest : test::AccountWindowTest<frmShowAllLoggedIn> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        open(source);
    }
    test::StandInHelper helper;
    test::ScriptedCredentialsPrompt& prompt = helper.prompt;
    test::ScriptedUserEnum local;
    accounts::NamedUserEnum source{local, helper.client};
};

TEST_F(NamedShowAllLoggedInTest, LaterPressesLogOnWithTheCredentialsGiven) {
    helper.giveRightPassword();
    window->txtServerName->setText("logon");
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    QTest::mouseClick(window->cmdGetUsers, Qt::LeftButton);
    // One question for two presses: the second logs on with what the first was given.
    EXPECT_EQ(prompt.askedFor.size(), 1u);
    // Two accounts a press, appended; row 3 is the last of the second press, and its text holds a
    // single backslash.
    EXPECT_EQ(window->lstUsers->count(), 4);
    EXPECT_EQ(window->lstUsers->item(3)->text(), "b\\ert");
}

TEST_F(NamedShowAllLoggedInTest, WhyTheListGotNothingOrTooLittleIsToldOnceItIsShown) {
    const struct {
        const char* computer;
        QStringList lines;
        const char* says;
    } cases[] = {
        {"closed", {""}, "\"closed\" refuses connections on port 445"},
        {"late", {"anna"}, "\"late\" stopped sending its accounts after 1 account"},
    };
    for (const auto& c : cases) {
        window->lstUsers->clear();
        messages.messages.clear();
        QStringList underBox;
        messages.during = [&](const std::string& text) {
            if (text.find(c.says) == std::string::npos) return;  // an announcement
            for (int i = 0; i < window->lstUsers->count(); ++i)
                underBox << window->lstUsers->item(i)->text();
        };
        window->txtServerName->setText(c.computer);
        QTest::keyClick(window->txtServerName, Qt::Key_Return);
        EXPECT_EQ(underBox, c.lines) << c.computer;
        ASSERT_FALSE(messages.messages.empty()) << c.computer;
        EXPECT_EQ(messages.messages.back().icon, core::MessageIcon::Warning) << c.computer;
    }
    messages.during = nullptr;
    EXPECT_TRUE(prompt.askedFor.empty());
}

TEST_F(NamedShowAllLoggedInTest, APressOnCloseDuringARequestClosesAtOnce) {
    window->txtServerName->setText("slowlogon");
    // Runs inside the click below, while that waits for the slow computer. Only a press is sent,
    // without a release, so the window has to close on the press alone.
    QTimer::singleShot(100, window, [&] {
        const QPoint at = window->cmdClose->mapTo(window, window->cmdClose->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    });
    window->cmdGetUsers_Click();
    // Ended before the refusal came, which would have asked.
    EXPECT_TRUE(prompt.askedFor.empty());
    EXPECT_TRUE(closedAndGone());
}

}  // namespace

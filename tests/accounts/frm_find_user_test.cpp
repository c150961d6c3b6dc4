// frmFindUser on the offscreen platform, its lookups answered by a script.
#include "accounts/frm_find_user.h"

#include <QLineEdit>
#include <QPushButton>

#include "tests/accounts/window_test_support.h"
#include "tests/support/fixed_system_names.h"
#include "tests/support/scripted_account_lookup.h"

namespace {

using Answer = test::ScriptedAccountLookup::Answer;

struct FrmFindUserTest : test::AccountWindowTest<frmFindUser> {
    void SetUp() override {
        AccountWindowTest::SetUp();
        open(lookup, names);
    }
    test::ScriptedAccountLookup lookup;
    test::FixedSystemNames names;  // this computer is WS01
};

TEST_F(FrmFindUserTest, OpensInItsDesignedState) {
    EXPECT_EQ(window->windowTitle(), "Validate User on NT based System");
    test::expectBareFixedFrame(window, 4680, 3195);
    test::expectPlaces(window, {{"Label3", 120, 240, 1335, 255},
                                {"Text1", 1680, 240, 2535, 375},
                                {"Label4", 120, 840, 1335, 255},
                                {"Label1", 1680, 840, 2655, 255},
                                {"Label5", 120, 1320, 1335, 255},
                                {"Label2", 1680, 1320, 2655, 255},
                                {"Command1", 1200, 1800, 1935, 495},
                                {"cmdClose", 1200, 2520, 1935, 495}});
    test::expectBoldCaption(window->Label3, "UserName");
    test::expectBoldCaption(window->Label4, "Status");
    test::expectBoldCaption(window->Label5, "Domain");
    EXPECT_FALSE(window->Label1->font().bold());
    EXPECT_EQ(window->Label1->text(), "Unknown");
    EXPECT_EQ(window->Label2->text(), "Unknown");
    EXPECT_EQ(window->Command1->text(), "Validate");
    EXPECT_EQ(window->cmdClose->text(), "C&lose");
    EXPECT_EQ(QApplication::focusWidget(), window->Text1);
}

TEST_F(FrmFindUserTest, ShowsWorkingThenTheOutcomeOfEachPress) {
    struct Case {
        std::deque<Answer> answers;
        const char* status;
        QString domain;
    };
    // A lone false answer reads as not found, while a true one, first or second, reads as
    // validated. The explicit lengths keep the NUL inside the strings: the six characters of
    // "CORP1" and its NUL must show as "CORP1", and a NUL alone as an empty domain.
    const Case cases[] = {
        {{{false, 16, 6, std::nullopt}, {true, 16, 5, std::string("CORP1\0", 6)}},
         "User has been validated.",
         "CORP1"},
        {{{false, 0, 0, std::nullopt}}, "User not found.", ""},
        {{{true, 0, 0, std::nullopt}}, "User has been validated.", ""},
        {{{false, 16, 1, std::nullopt}, {true, 16, 0, std::string("\0", 1)}},
         "User has been validated.",
         ""},
    };
    QString during;
    // By the time the click returns the outcome has replaced this text, so it has to be caught
    // while the lookup runs.
    lookup.during = [&] { during = window->Label1->text(); };
    window->Text1->setText("jo");
    // One window serves all the cases, so each also shows that the former outcome is replaced:
    // "CORP1" from the first must be empty after the second.
    for (const Case& c : cases) {
        lookup.answers = c.answers;
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        EXPECT_EQ(during, "working ...");
        EXPECT_EQ(window->Label1->text(), c.status);
        EXPECT_EQ(window->Label2->text(), c.domain) << c.status;
    }
    // The calls add up over the presses; the front one belongs to the first press.
    EXPECT_EQ(lookup.calls.front().accountName, "jo");
    EXPECT_EQ(lookup.calls.front().systemName, std::nullopt);
    // Not finding a user is reported in the label alone, without a message box.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(FrmFindUserTest, EnterInTheUserNameValidatesIt) {
    lookup.answers = {{true, 0, 0, std::nullopt}};
    window->Text1->setText("jo");
    QTest::keyClick(window->Text1, Qt::Key_Return);
    ASSERT_EQ(lookup.calls.size(), 1u);
    EXPECT_EQ(lookup.calls[0].accountName, "jo");
    EXPECT_EQ(window->Label1->text(), "User has been validated.");
}

TEST_F(FrmFindUserTest, ANameOfAnotherComputerThatIsNotFoundSaysThatComputerWasNotAsked) {
    const struct {
        const char* typed;
        bool found;
        bool told;
    } cases[] = {
        {"ws02\\jo", false, true}, {"ws01\\jo", false, false},  // this computer, in any case
        {"jo", false, false},      {"\\jo", false, false},
        {"CORP\\jo", true, false},  // a domain the name service knows
    };
    for (const auto& c : cases) {
        messages.messages.clear();
        lookup.answers = {{c.found, 0, 0, std::nullopt}};
        QString statusUnderBox;
        messages.during = [&](const std::string&) { statusUnderBox = window->Label1->text(); };
        window->Text1->setText(c.typed);
        window->Command1_Click();
        ASSERT_EQ(messages.messages.size(), c.told ? 1u : 0u) << c.typed;
        if (!c.told) continue;
        EXPECT_EQ(statusUnderBox, "User not found.");
        EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);
        EXPECT_EQ(messages.messages[0].text,
                  "No account \"ws02\\jo\" is known here. Validate User looks names up in this "
                  "computer's accounts and in those of a domain it has joined; it does not ask the "
                  "computer \"ws02\" itself.");
    }
}

TEST_F(FrmFindUserTest, CloseUnloadsTheWindow) {
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    EXPECT_TRUE(closedAndGone());
}

}  // namespace

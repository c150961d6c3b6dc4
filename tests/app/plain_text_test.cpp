// Text from outside the program, in every window and box that shows it, is shown as it is and
// never read as markup: an image tag would make Qt read the file it names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "accounts/credentials_dialog.h"
#include "accounts/frm_find_user.h"
#include "accounts/frm_show_all_logged_in.h"
#include "app/form1.h"
#include "tests/app/app_doubles.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/real_message_boxes.h"
#include "tests/support/scripted_user_enum.h"

namespace {

// Feeds two markup-like strings through the main window, the user list, the account lookup and the
// credentials dialog, and checks that each comes out character for character. The fixture's
// doubles supply the strings as outside answers, and a recorder keeps the message boxes that
// result. A test sets up the doubles, triggers the window's handler, then collects the boxes with
// literalBoxes(), which also checks that none was read as markup. Labels are checked directly with
// readsAsMarkup().
const QString kOutside[] = {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("<b>x</b>")};

struct PlainTextTest : testing::Test, test::AppDoubles {
    void SetUp() override {
        // The application must exist before any widget is built, so this comes first.
        test::qtApp();
        boxes = std::make_unique<test::RealMessageBoxes>();
    }
    void TearDown() override { boxes.reset(); }
    // Each box shown since the last call, checked to have shown its text literally.
    std::vector<QString> literalBoxes() {
        std::vector<QString> texts;
        for (const test::ShownBox& box : boxes->shown) {
            EXPECT_FALSE(box.markup) << box.text.toStdString();
            texts.push_back(box.text);
        }
        // Emptying the record makes each call return only the boxes since the previous one; the
        // tests that loop over kOutside compare one round's boxes at a time.
        boxes->shown.clear();
        return texts;
    }
    std::unique_ptr<Form1> mainWindow() {
        // The host has to resolve, or the trace would end before it tries to open the echo
        // service.
        resolver.hosts["target.test"] = "10.0.0.9";
        return std::make_unique<Form1>(services());
    }

    std::unique_ptr<test::RealMessageBoxes> boxes;
};

TEST_F(PlainTextTest, LoggedInUserBoxShowsTheNamesAsTheyAre) {
    // Both names arrive with a closing NUL, which must not show up in the box: the expected text
    // has none.
    names.user = kOutside[0].toStdString() + '\0';
    names.computer = kOutside[1].toStdString() + '\0';
    const auto form = mainWindow();
    form->mnuHelpLoggedIn_Click();
    EXPECT_EQ(literalBoxes(), std::vector<QString>{"Login User: " + kOutside[0] +
                                                   "\nComputer Name: " + kOutside[1]});
}

TEST_F(PlainTextTest, TraceBoxShowsTheHelpersReasonAsItIs) {
    const auto form = mainWindow();
    form->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText("target.test");
    // The open fails, so the trace ends in the box that carries echo.why.
    echo.openOk = false;
    for (const QString& why : kOutside) {
        echo.why = why.toStdString();
        form->Command1_Click();
        EXPECT_EQ(literalBoxes(),
                  std::vector<QString>{"Unable to Open an Icmp File Handle\n\n" + why});
    }
}

TEST_F(PlainTextTest, UserListAnnouncesAndListsTheAccountNamesAsTheyAre) {
    // The first batch says more data follows, so the window has to ask again; one click yields
    // both names, in order, in the boxes and in the list.
    users.batches = {test::batch(accounts::kErrorMoreData, kOutside[0].toStdU16String()),
                     test::batch(accounts::kNerrSuccess, kOutside[1].toStdU16String())};
    frmShowAllLoggedIn window(users);
    window.cmdGetUsers_Click();
    EXPECT_EQ(literalBoxes(), std::vector<QString>(std::begin(kOutside), std::end(kOutside)));
    ASSERT_EQ(window.lstUsers->count(), 2);
    EXPECT_EQ(window.lstUsers->item(0)->text(), kOutside[0]);
    EXPECT_EQ(window.lstUsers->item(1)->text(), kOutside[1]);
}

TEST_F(PlainTextTest, ValidationShowsTheDomainAndTheComputerNotAskedAsTheyAre) {
    frmFindUser window(lookup, names);
    for (const QString& domain : kOutside) {
        const std::string bytes = domain.toStdString();
        const auto size = static_cast<std::uint32_t>(bytes.size());
        // The first answer fails and gives the length with its closing NUL, the second succeeds
        // and gives it without. For "<b>x</b>" that is 9, then 8 with 9 bytes of data.
        lookup.answers = {{false, 16, size + 1, std::nullopt}, {true, 16, size, bytes + '\0'}};
        window.Text1->setText(domain + "\\jo");
        window.Command1_Click();
        EXPECT_EQ(window.Label2->text(), domain);
        EXPECT_FALSE(test::readsAsMarkup(window.Label2));
        EXPECT_FALSE(test::readsAsMarkup(window.Label1));
    }
    EXPECT_TRUE(literalBoxes().empty());
    // Not found: the box names the computer of the typed name.
    for (const QString& computer : kOutside) {
        // A single failure that asks for no room means the account was not found, so there is no
        // second call to answer.
        lookup.answers = {{false, 0, 0, std::nullopt}};
        window.Text1->setText(computer + "\\jo");
        window.Command1_Click();
        const std::vector<QString> shown = literalBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains("\"" + computer + "\" itself")) << shown[0].toStdString();
    }
}

TEST_F(PlainTextTest, CredentialsDialogNamesTheComputerAsTyped) {
    for (const QString& computer : kOutside) {
        accounts::CredentialsDialog dialog(computer);
        int naming = 0;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            EXPECT_FALSE(test::readsAsMarkup(label)) << label->text().toStdString();
            // The comparison adds 1 for each label that opens with the typed name, so the total
            // also catches a sentence that is missing or shown twice.
            naming += label->text().startsWith(computer + " refused the request.");
        }
        EXPECT_EQ(naming, 1);
    }
}

}  // namespace

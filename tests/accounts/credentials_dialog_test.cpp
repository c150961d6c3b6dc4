// The credentials dialog: what it refuses to take, and the password leaving its field once.
#include "accounts/credentials_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "tests/accounts/window_test_support.h"

namespace {

using CredentialsDialogTest = test::AccountWindowTest<QWidget>;

TEST_F(CredentialsDialogTest, SaysWhyItCannotTakeWhatWasTypedAndStaysOpen) {
    struct Case {
        QString user, password;
        const char* says;  // nothing: taken, all of it
    };
    // Outside the Basic Multilingual Plane: two UTF-16 units, one character, four UTF-8 bytes.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        {"jo", QStringLiteral("pass\nword"), "The password holds a line break"},
        {"jo", QString("pass") + QChar(0) + "word", "The password holds a NUL character"},
        {"j\no", "secret", "The user name holds a line break"},
        {"jo", "secret", nullptr},
        // The limit counts characters, and a pair across it is one of them.
        {"jo", QString(999, 'a') + smile, nullptr},
        {"jo", QString(1001, 'a'), "The password is longer than 1000 characters"},
        {"jo", QString(1000, 'a') + smile, "The password is longer than 1000 characters"},
        {"jo", smile.repeated(1000), "The user name and password are too long to be sent"},
    };
    for (const Case& c : cases) {
        accounts::CredentialsDialog dialog("ws01");
        dialog.show();
        dialog.txtUser->setText(c.user);
        dialog.txtPassword->setText(c.password);
        dialog.accept();
        if (c.says) {
            EXPECT_TRUE(dialog.isVisible()) << c.says;
            EXPECT_TRUE(dialog.lblProblem->isVisibleTo(&dialog)) << c.says;
            EXPECT_TRUE(dialog.lblProblem->text().startsWith(c.says))
                << dialog.lblProblem->text().toStdString();
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.lblProblem->isVisibleTo(&dialog));
            EXPECT_EQ(dialog.credentials().password.view(), c.password.toStdString());
        }
    }
}

TEST_F(CredentialsDialogTest, ThePasswordLeavesItsFieldOnceAndTheFieldIsOverwritten) {
    // A copy of the field's text shares its buffer: it shows what becomes of the field's own.
    QString fieldText;
    // Queued before ask() blocks, this runs inside the modal dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog =
            qobject_cast<accounts::CredentialsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->txtUser, "jo");
        QTest::keyClicks(dialog->txtPassword, "s3cret ");
        dialog->txtPassword->insert(QString::fromUtf8("\u00e9t\u00e9"));
        // If the field detached before overwriting, this copy would keep the password, so zeros in
        // it prove the shared buffer itself was written.
        fieldText = dialog->txtPassword->text();
        dialog->accept();
    });
    accounts::DialogCredentialsPrompt prompt;
    const std::optional<accounts::Credentials> given = prompt.ask("ws01");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->user, "jo");
    EXPECT_EQ(given->password.view(), "s3cret \xc3\xa9t\xc3\xa9");
    // Seven characters typed, the space included, plus three inserted make 10 UTF-16 units.
    ASSERT_EQ(fieldText.size(), 10);
    EXPECT_EQ(fieldText, QString(10, QChar(0)));
}

}  // namespace

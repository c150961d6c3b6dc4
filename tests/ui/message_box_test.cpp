// The program's real message box: its title, and its text shown as given, never as markup.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "tests/support/qt_test_app.h"
#include "tests/support/real_message_boxes.h"

namespace {

TEST(MessageBox, ShowsItsTextLiterallyUnderTheProgramsTitleOrItsOwn) {
    test::qtApp();
    test::RealMessageBoxes boxes;
    struct Case {
        const char* text;
        const char* title;
        QString shownText;
        QString shownTitle;
    };
    // An empty title stands for the program's own, and the third case expects its "\r\n" to be
    // shown as a single "\n".
    const Case cases[] = {
        {"<img src=/dev/zero>", "", "<img src=/dev/zero>", "Ostrelle"},
        {"<b>x</b>", "Logged In User Information", "<b>x</b>", "Logged In User Information"},
        {"Login User: <b>x</b>\r\nComputer Name: WS01", "",
         "Login User: <b>x</b>\nComputer Name: WS01", "Ostrelle"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of 1 and shown[0] below speak for this case's
        // box alone.
        boxes.shown.clear();
        ui::messageSink().show(c.text, c.title, core::MessageIcon::Information);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.text;
        EXPECT_EQ(boxes.shown[0].text, c.shownText);
        EXPECT_EQ(boxes.shown[0].title, c.shownTitle);
        // Checked apart from the text, since QMessageBox::text() returns the same string whether
        // or not it is rendered as markup.
        EXPECT_FALSE(boxes.shown[0].markup) << c.text;
    }
}

}  // namespace

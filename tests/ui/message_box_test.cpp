// The program's real message box: its title, and its text shown as given, never as markup.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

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
    // An empty title comes out as "Ostrelle", while a given one is kept. The last case also pins
    // the line breaks: "\r\n" goes in and a single "\n" is expected in the shown text.
    const Case cases[] = {
        {"<img src=/dev/zero>", "", "<img src=/dev/zero>", "Ostrelle"},
        {"<b>x</b>", "Logged In User Information", "<b>x</b>", "Logged In User Information"},
        {"Login User: <b>x</b>\r\nComputer Name: WS01", "",
         "Login User: <b>x</b>\nComputer Name: WS01", "Ostrelle"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of 1 below counts this case's box alone and
        // shown[0] is that box.
        boxes.shown.clear();
        ui::messageSink().show(c.text, c.title, core::MessageIcon::Information);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.text;
        EXPECT_EQ(boxes.shown[0].text, c.shownText);
        EXPECT_EQ(boxes.shown[0].title, c.shownTitle);
        EXPECT_FALSE(boxes.shown[0].markup) << c.text;
    }
}

TEST(MessageBox, SaysWhetherItWasLeftWithEscapeOrTheWindowsCloseRatherThanItsButton) {
    test::qtApp();
    using Act = std::function<void(QMessageBox&)>;
    // Builds the action for one key. The inner lambda copies k because it runs long after this
    // call has returned.
    const auto key = [](Qt::Key k) {
        return [k](QMessageBox& box) {
            // To the control with the focus, which hands on what it does not take.
            QApplication::setActiveWindow(&box);
            QWidget* focus = box.focusWidget();
            EXPECT_NE(focus, nullptr);
            QTest::keyClick(focus ? focus : &box, k);
        };
    };
    const struct {
        const char* how;
        Act act;
        core::Dismissal said;
    } cases[] = {
        {"a click on OK", [](QMessageBox& box) { box.buttons().front()->click(); },
         core::Dismissal::Button},
        {"Return", key(Qt::Key_Return), core::Dismissal::Button},
        {"Space", key(Qt::Key_Space), core::Dismissal::Button},
        {"Escape", key(Qt::Key_Escape), core::Dismissal::Escape},
        {"the window's close",
         // Through the window, as its close box and Alt+F4 do.
         [](QMessageBox& box) { box.windowHandle()->close(); }, core::Dismissal::Escape},
    };
    for (const auto& c : cases) {
        bool acted = false;
        // Queued before show(), which does not return until the box is left: the timer fires
        // inside the box's own event loop, when the box is the active modal widget. Capturing by
        // reference is sound because c and acted outlive that loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failure here leaves only this lambda, not the test, so acted stays false and the
            // check after show() reports it too.
            ASSERT_NE(box, nullptr) << c.how;
            c.act(*box);
            acted = true;
        });
        EXPECT_EQ(ui::messageSink().show("anna", "", core::MessageIcon::None), c.said) << c.how;
        EXPECT_TRUE(acted) << c.how;
    }
}

}  // namespace

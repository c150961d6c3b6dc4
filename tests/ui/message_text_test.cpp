// The program's message box as the user meets it: its text can be selected and copied, and a
// command set apart on its own line is never broken, however long, while prose still wraps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <functional>

#include "tests/support/qt_test_app.h"
#include "ui/message_box.h"

namespace {

// Shows text in the real box and runs inspect on it while it is open, then dismisses it.
void withMessageBox(const std::string& text, const std::function<void(QMessageBox&)>& inspect) {
    test::qtApp();
    // Set only after inspect has returned, so a box that never opened fails the test instead of
    // passing with nothing checked.
    bool inspected = false;
    // Queued before show(), which holds this function until the box is dismissed: the timer fires
    // from the event loop that the open box runs.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Lets pending layout and paint events run first, so that inspect measures the box in its
        // final shape.
        QApplication::processEvents();
        inspect(*box);
        inspected = true;
        box->accept();
    });
    ui::messageSink().show(text, "", core::MessageIcon::Warning);
    EXPECT_TRUE(inspected);
}

// Qt itself gives this object name to the label holding a message box's main text; findChild
// returns null if there is none, so callers assert on it.
QLabel* textOf(QMessageBox& box) { return box.findChild<QLabel*>("qt_msgbox_label"); }

// How many lines each line of the text takes in the box as laid out.
std::vector<int> linesTaken(QLabel* label) {
    std::vector<int> lines;
    const auto* document = label->findChild<QTextDocument*>();
    // Each line of the text is a block of its own, and its layout counts the rows it was wrapped
    // into: prose over three rows and an unbroken command give {3, 1}.
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
        lines.push_back(b.layout()->lineCount());
    return lines;
}

TEST(MessageText, CommandsStayOnOneLineAndProseWraps) {
    const std::string prose =
        "ICMP is not permitted for this user. The route trace needs it for every probe it sends, "
        "and this helper may send none, so give it the capability or let every user send it:";
    struct Case {
        const char* what;
        std::string command;
    };
    const Case cases[] = {
        {"a short command", "  sudo setcap cap_net_raw+ep /usr/libexec/ostrelle/ostrelle-probe"},
        {"a long path",
         "  sudo setcap cap_net_raw+ep /home/someone-with-a-long-name/src/network-tools/"
         "ostrelle/build/ostrelle-probe"},
        {"a quoted blank", "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\""},
    };
    for (const Case& c : cases) {
        // The "\r\n" makes the command the second block, so lines[0] is the prose and lines[1] the
        // command.
        withMessageBox(prose + "\r\n" + c.command, [&](QMessageBox& box) {
            QLabel* label = textOf(box);
            ASSERT_NE(label, nullptr);
            const std::vector<int> lines = linesTaken(label);
            // Guards the two indexes below. A failure leaves only this lambda, so the box is still
            // dismissed and the next case runs.
            ASSERT_EQ(lines.size(), 2u) << c.what;
            EXPECT_GT(lines[0], 1) << c.what << ": the prose no longer wraps";
            EXPECT_EQ(lines[1], 1) << c.what << ": the command is broken";
        });
    }
}

// A prose line wider than the box's usual width, yet narrower than the screen: the box wraps it
// at its usual width rather than growing to fit it, with or without a command beside it.
TEST(MessageText, ProseLinesDoNotWidenTheBox) {
    const std::string prose =
        "The helper for named computers could not be started, so no request was made.";
    for (const std::string& text : {prose, prose + "\r\n  ls"}) {
        withMessageBox(text, [&](QMessageBox& box) {
            QLabel* label = textOf(box);
            ASSERT_NE(label, nullptr);
            EXPECT_GT(linesTaken(label)[0], 1) << text;
        });
    }
}

TEST(MessageText, ACommandWiderThanTheScreenLeavesTheBoxOnIt) {
    // The 300 letters hold no blank to break at, so the unbroken line asks for a very wide box.
    withMessageBox("Run this:\r\n  sudo setcap cap_net_raw+ep /" + std::string(300, 'p'),
                   [](QMessageBox& box) {
                       const int screen = box.screen()->availableGeometry().width();
                       EXPECT_LE(box.width(), screen);
                       // The box's width alone would not show a label that runs past its right
                       // edge.
                       EXPECT_LE(textOf(box)->geometry().right(), box.rect().right());
                   });
}

TEST(MessageText, TextIsSelectedWithTheMouseOrTheKeyboardAndCopiedWithCtrlCInEveryStyle) {
    const QString command = QStringLiteral("  sudo setcap cap_net_raw+ep /x/ostrelle-probe");
    const std::string text = "Unable to Open an Icmp File Handle\r\n\r\n" + command.toStdString();
    using Select = std::function<void(QLabel*)>;
    const std::pair<const char*, Select> ways[] = {
        {"a drag from the end of the text back to its start",
         [](QLabel* label) {
             // Starts two pixels inside the bottom right corner and ends near the top left, so the
             // drag runs backwards over both the heading and the command.
             QTest::mousePress(label, Qt::LeftButton, {},
                               label->rect().bottomRight() - QPoint(2, 2));
             QTest::mouseMove(label, QPoint(1, 1));
             QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(1, 1));
         }},
        {"the focus on the text and Ctrl+A",
         [](QLabel* label) {
             label->setFocus(Qt::TabFocusReason);
             QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
         }},
    };
    test::qtApp();
    // setStyle() acts on the whole application, so the style is remembered here and put back after
    // the loop for the tests that follow.
    const QString style = QApplication::style()->name();
    for (const QString& key : QStyleFactory::keys()) {
        QApplication::setStyle(key);
        for (const auto& way : ways) {
            const Select& select = way.second;
            const std::string what = key.toStdString() + ", " + way.first;
            withMessageBox(text, [&](QMessageBox& box) {
                QLabel* label = textOf(box);
                ASSERT_NE(label, nullptr);
                select(label);
                EXPECT_TRUE(label->hasSelectedText()) << what;
                // Every round copies the same text, so without this a copy left by the round
                // before would satisfy the check.
                QApplication::clipboard()->clear();
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                EXPECT_TRUE(QApplication::clipboard()->text().contains(command.trimmed()))
                    << what << ": " << QApplication::clipboard()->text().toStdString();
            });
        }
    }
    QApplication::setStyle(style);
}

// From the keyboard: Ctrl+C with the box focused copies its whole text; Tab reaches the text,
// where Ctrl+C copies the part selected in it, or the whole text while nothing is.
TEST(MessageText, CtrlCCopiesTheWholeTextOrThePartSelectedAndTabReachesTheText) {
    const QString text = QStringLiteral("Unable to resolve nosuch.invalid.\n\nCheck the name.");
    struct Case {
        const char* what;
        int tabs;        // presses of Tab from the box's button
        int selectLeft;  // characters selected with Shift+Left from the end of the text
        QString copied;
    };
    const Case cases[] = {
        {"the button focused", 0, 0, text},
        {"the text focused, nothing selected", 1, 0, text},
        {"the text focused, a part selected", 1, 5, QStringLiteral("name.")},
        {"Tab again, back on the button", 2, 0, text},
    };
    for (const Case& c : cases) {
        withMessageBox(text.toStdString(), [&](QMessageBox& box) {
            QLabel* label = textOf(box);
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(qobject_cast<QPushButton*>(QApplication::focusWidget())) << c.what;
            for (int i = 0; i < c.tabs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget() == label, c.tabs % 2 == 1) << c.what;
            if (c.selectLeft > 0) {
                QTest::keyClick(label, Qt::Key_End, Qt::ControlModifier);
                for (int i = 0; i < c.selectLeft; ++i)
                    QTest::keyClick(label, Qt::Key_Left, Qt::ShiftModifier);
            }
            QApplication::clipboard()->clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.copied.toStdString())
                << c.what;
        });
    }
}

}  // namespace

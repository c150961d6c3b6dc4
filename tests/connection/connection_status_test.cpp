// The connection status window: its design, empty fields at load, and a press that fills the
// six fields from one query.
#include "connection/connection_status.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/support/fake_connected_state.h"
#include "tests/support/qt_test_app.h"
#include "ui/twips.h"

namespace {

// Gives a test its own connectionStatus window over a fake source, so that the test decides what a
// press reads and can count the queries. The tests click Command1 and read the widgets back by
// object name. The window queries this very source, as the counts show, so it has to go first:
// TearDown deletes it while the source member still exists.
class ConnectionStatusTest : public ::testing::Test {
  protected:
    // The application object must exist before the first widget is made, hence qtApp() first.
    // WA_DeleteOnClose lets close() destroy the window, which the closing test relies on.
    void SetUp() override {
        test::qtApp();
        window = new connectionStatus(source);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Once a closed window has been destroyed the QPointer is null, and deleting null does
    // nothing, so the window isn't freed twice.
    void TearDown() override { delete window.data(); }
    // Finds a widget by object name and class. A mismatch is recorded with the name and null is
    // still returned, because the ASSERT macros work only in functions that return void.
    template <class W>
    W* child(const char* name) {
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Takes k from 1 to 6. Text6 is the multi-line field and needs the other widget class: a
    // QLineEdit lookup for it would give null.
    QString field(int k) {
        const QString name = QStringLiteral("Text%1").arg(k);
        if (k == 6) return window->findChild<QPlainTextEdit*>(name)->toPlainText();
        return window->findChild<QLineEdit*>(name)->text();
    }

    test::FakeConnectedState source;
    QPointer<connectionStatus> window;
};

TEST_F(ConnectionStatusTest, ShowsItselfAsDesignedWithEmptyFieldsAndAsksNothing) {
    // No show() comes before this, so the constructor itself has to show the window.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Connection Status");
    // The designed size includes the window frame. It is in twips, 1440 to the inch: at 96 dpi,
    // 5865 by 3585 makes 391 by 239 pixels.
    const QSize outer = window->frameGeometry().size();
    EXPECT_EQ(outer, QSize(ui::twipsToPixels(5865), ui::twipsToPixels(3585)));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal limits would mean a window of fixed size.
    EXPECT_NE(window->minimumSize(), window->maximumSize());

    struct Control {
        const char* name;
        const char* caption;
        int left, top, width, height;
    };
    const Control controls[] = {
        {"Label2", "LAN", 360, 240, 975, 255},
        {"Text1", "", 2280, 240, 1215, 285},
        {"Label3", "Modem", 360, 600, 975, 255},
        {"Text2", "", 2280, 600, 1215, 285},
        {"Label4", "Proxy", 360, 960, 975, 255},
        {"Text3", "", 2280, 960, 1215, 285},
        {"Label5", "Online?", 360, 1320, 975, 255},
        {"Text4", "", 2280, 1320, 1215, 285},
        {"Label6", "RAS Installed", 360, 1680, 975, 255},
        {"Text5", "", 2280, 1680, 1215, 285},
        {"Command1", "Get Connection Status", 3840, 1680, 1815, 375},
        {"Label1", "Summary", 240, 2160, 2535, 255},
        {"Text6", "", 240, 2400, 5535, 1005},
        {"Picture1", "", 4440, 360, 615, 615},
    };
    for (const Control& c : controls) {
        auto* w = child<QWidget>(c.name);
        QRect designed(ui::twipsToPixels(c.left), ui::twipsToPixels(c.top),
                       ui::twipsToPixels(c.width), ui::twipsToPixels(c.height));
        // A label is as wide as its caption where the font draws that wider than designed.
        if (qobject_cast<QLabel*>(w))
            designed.setWidth(std::max(designed.width(), w->sizeHint().width()));
        EXPECT_EQ(w->geometry(), designed) << c.name;
        // Picture1 is a label with a pixmap and no text, so it too ends up with the empty caption
        // its row expects.
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
        if (auto* button = qobject_cast<QPushButton*>(w)) caption = button->text();
        if (auto* line = qobject_cast<QLineEdit*>(w)) caption = line->text();
        if (auto* text = qobject_cast<QPlainTextEdit*>(w)) caption = text->toPlainText();
        EXPECT_EQ(caption, c.caption) << c.name;
    }
    EXPECT_FALSE(child<QLabel>("Picture1")->pixmap().isNull());
    EXPECT_EQ(child<QPlainTextEdit>("Text6")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Asked of the window directly, since child() would record a failure for the null that is
    // wanted here.
    EXPECT_EQ(window->findChild<QPushButton*>("cmdClose"), nullptr);
    EXPECT_EQ(source.queries, 0);
}

TEST_F(ConnectionStatusTest, EachPressFillsTheSixFieldsFromOneQuery) {
    // The source answers differently each time: the fields of a press agree all the same.
    source.answers = {{1, 0x46}, {0, 0x11}};
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(source.queries, 1);
    // 0x46 is 0x40 + 0x04 + 0x02: configured, proxy and LAN. The second answer differs in each of
    // the first five fields, so a press that asked once per field would mix the two. The text edit
    // gives the summary's CR LF back as a single \n.
    const char* expected[] = {"True",
                              "False",
                              "True",
                              "True",
                              "False",
                              "You have a network connection configured.\n"
                              "The local system connects to the Internet via a LAN, and uses a "
                              "proxy server. "};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(field(k), expected[k - 1]) << "Text" << k;

    // The next press asks again and overwrites every field, also with the not-connected sentence.
    child<QLineEdit>("Text1")->setText("typed by the user");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(source.queries, 2);
    // 0x11 sets the modem and RAS bits, and those fields say True although the result is 0; only
    // Online? and the summary follow the result.
    const char* again[] = {"False", "True", "False",
                           "False", "True", "Not connected to the internet now."};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(field(k), again[k - 1]) << "Text" << k;

    // A state not read whole: the fields as read, and the summary says it could not be read.
    source.answers = {{0, 0x12, false}};
    source.queries = 0;
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    // 0x12 is LAN and RAS. With result 0 the summary would be the not-connected sentence; the
    // false in the third place replaces it.
    const char* unread[] = {"True",  "False", "False",
                            "False", "True",  "The network state could not be read just now."};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(field(k), unread[k - 1]) << "Text" << k;
}

TEST_F(ConnectionStatusTest, ClosingUnloadsAndTheNextWindowStartsEmpty) {
    source.answers = {{1, 0x02}};
    // Fills the fields first, so that the empty ones at the end can't be left over from this
    // window.
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    window->close();
    // On close the deletion is only posted as an event, and no event loop runs here to deliver it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // This window doesn't get WA_DeleteOnClose; TearDown deletes it through the same pointer.
    window = new connectionStatus(source);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(field(k), "") << "Text" << k;
}

}  // namespace

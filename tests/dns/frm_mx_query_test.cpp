// frmMXQuery on the offscreen platform, its lookups answered by fake sockets.
#include "dns/frm_mx_query.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/dns/fake_platform.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "ui/message_box.h"
#include "ui/tab_stops.h"

namespace {

using test::Bytes;
using test::packet;

// Presses keys and clicks in a real frmMXQuery while fakes play the network, then checks the list,
// the recorded messages, the pointer and the packets sent. Answers are queued with answerWith
// before enter, which returns once the lookup has ended; a queued function receives the query's
// bytes during the wait, so a test can also act on the window from inside it. The context outlives
// a window, which is how one test checks that results survive closing.
const dns::Endpoint kServer{test::ip("192.168.0.1"), 53};

// The server's answer: three mail servers of example.com.
Bytes threeExchangers(const Bytes& query) {
    // ID and question are copied from the query so that the reply matches it. The preferences are
    // sent as 20, 10, 65535, which is not the order of the listing.
    return packet()
        .id(test::idOf(query))
        .question(test::questionOf(query))
        .answer(test::mx(20, "mail"))
        .answer(test::mx(10, "mx1"))
        .answer(test::mx(65535, "backup"));
}

// Repeats the question but carries no records: a proper reply that yields a count of 0.
Bytes answerFromNothing(const Bytes& query) {
    return packet().id(test::idOf(query)).question(test::questionOf(query));
}

// The next widget that Tab moves to.
QWidget* nextTabStop(QWidget* w) {
    // The focus chain is a ring, so coming back to w means that no other widget takes Tab.
    for (QWidget* n = w->nextInFocusChain(); n != w; n = n->nextInFocusChain())
        if (n->focusPolicy() & Qt::TabFocus && n->isVisibleTo(n->window())) return n;
    return nullptr;
}

struct FrmMXQueryTest : testing::Test {
    // Declared before context, so it is destroyed after the context built on its fakes.
    test::FakePlatform f;
    std::unique_ptr<dns::MxQueryContext> context;
    test::MessageRecorder recorder;
    // Turns null when the window deletes itself on close, so the delete in TearDown then does
    // nothing.
    QPointer<frmMXQuery> window;

    void SetUp() override {
        test::qtApp();
        f.servers({"192.168.0.1", "192.168.0.2"}, "corp.example.com");
        context = std::make_unique<dns::MxQueryContext>(f.platform(), f.options);
        ui::setMessageSink(&recorder);
        window = new frmMXQuery(*context);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    void TearDown() override {
        // The window goes first, while the context and the recorder it may use still exist.
        delete window.data();
        ui::setMessageSink(nullptr);
    }
    void answerWith(std::function<Bytes(const Bytes&)> reply) {
        f.transport.arrivals.emplace_back(kServer, std::move(reply));
    }
    void enter(const QString& domain) {
        window->txtDomain->setText(domain);
        QTest::keyClick(window->txtDomain, Qt::Key_Return);
    }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < window->lstMXInfo->count(); ++i)
            out << window->lstMXInfo->item(i)->text();
        return out;
    }
};

TEST_F(FrmMXQueryTest, ListsServersDomainsAndRankedMailServers) {
    answerWith(threeExchangers);
    enter("  example.com ");
    EXPECT_EQ(test::questionOf(f.transport.sent.at(0).bytes), "example.com");
    // 65535 read as a signed 16-bit number is -1, below 10 and 20, so backup ranks first and is
    // the best server. The root domain is the local one without its first label.
    const QStringList expected{
        "Local Info:",
        "\tDNS Servers\t- 2",
        "\tDNS Server 1\t- 192.168.0.1",
        "\tDNS Server 2\t- 192.168.0.2",
        "\tLocal Domain\t- corp.example.com",
        "\tRoot  Domain\t- example.com",
        " ",
        "MX records for: example.com",
        "\tMX records\t- 3",
        "\tBest server\t- backup.example.com",
        "\tMail Server 1\t- backup.example.com\t Pref - -1",
        "\tMail Server 2\t- mx1.example.com\t Pref - 10",
        "\tMail Server 3\t- mail.example.com\t Pref - 20",
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FrmMXQueryTest, NoMailServersListsUpToTheCountForTheDomainAsked) {
    // One answer for corp.example.com and one for example.com, since an empty result for the local
    // domain makes the lookup try the parent.
    answerWith(answerFromNothing);
    answerWith(answerFromNothing);
    enter("   ");  // the local domain, then its parent
    EXPECT_EQ(test::questionOf(f.transport.sent.at(0).bytes), "corp.example.com");
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 9);  // no best server line, no mail server lines
    EXPECT_EQ(l[7], "MX records for: example.com");
    EXPECT_EQ(l[8], "\tMX records\t- 0");
}

TEST_F(FrmMXQueryTest, ErrorShowsItsDescriptionAloneAndRestoresThePointer) {
    // A leftover line shows that Enter clears the list even when the lookup then fails.
    window->lstMXInfo->addItem("old");
    enter("a.io");
    EXPECT_EQ(window->lstMXInfo->count(), 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "No Valid Domain Specified");
    EXPECT_EQ(recorder.messages[0].title, "");  // the program's title
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(FrmMXQueryTest, OtherKeysNeitherClearNorLookUp) {
    window->lstMXInfo->addItem("kept");
    QTest::keyClicks(window->txtDomain, "ab");
    QTest::keyClick(window->txtDomain, Qt::Key_Backspace);
    QTest::keyClick(window->txtDomain, Qt::Key_Tab);
    EXPECT_EQ(window->txtDomain->text(), "a");
    EXPECT_EQ(lines(), QStringList{"kept"});
    EXPECT_TRUE(f.transport.sent.empty());
}

TEST_F(FrmMXQueryTest, DuringTheWaitHourglassAndNoInput) {
    // Stays empty if no override pointer is set during the wait, and the comparison below then
    // fails.
    std::optional<Qt::CursorShape> shape;
    answerWith([&](const Bytes& q) {
        if (const QCursor* c = QApplication::overrideCursor()) shape = c->shape();
        // A second Enter and typing meanwhile are dropped, and the Close button does nothing.
        QTest::keyClicks(window->txtDomain, "zz");
        // This runs inside the first Enter's lookup; were it accepted, a second lookup would show
        // as a second packet sent.
        QTest::keyClick(window->txtDomain, Qt::Key_Return);
        QTest::mouseClick(window->cmdClose, Qt::LeftButton);
        return threeExchangers(q);
    });
    enter("example.com");
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(f.transport.sent.size(), 1u);
    EXPECT_EQ(window->txtDomain->text(), "example.com");
    // Six lines of local info, a blank, the heading, the count, the best server and three mail
    // servers.
    EXPECT_EQ(window->lstMXInfo->count(), 13);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FrmMXQueryTest, ClosingDuringTheWaitEndsItQuietlyThenCloses) {
    answerWith([&](const Bytes& q) {
        window->close();  // as File > Exit closing every window would
        return threeExchangers(q);
    });
    enter("example.com");
    // No event loop runs here, so the deletion that the close posted is carried out by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(FrmMXQueryTest, DesignAndReopeningKeepsTheState) {
    EXPECT_EQ(window->windowTitle(), "MXQuery");
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);
    // Equal limits mean a window of fixed size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->Frame1->title(),
              "Enter Domain to search (leave blank for local Domain), press enter");
    EXPECT_EQ(window->cmdClose->text(), "C&lose");
    EXPECT_EQ(window->txtDomain->parentWidget(), window->Frame1);
    EXPECT_EQ(nextTabStop(window->lstMXInfo), window->txtDomain);
    EXPECT_EQ(nextTabStop(window->txtDomain), window->cmdClose);
    ASSERT_NE(qobject_cast<ui::TabStopDelegate*>(window->lstMXInfo->itemDelegate()), nullptr);
    EXPECT_EQ(window->focusWidget(), window->txtDomain);

    answerWith(threeExchangers);
    enter("example.com");
    // The mail server lines reach past the last stop, 190 dialog units, where " Pref - " starts.
    EXPECT_GE(window->lstMXInfo->sizeHintForColumn(0),
              ui::dialogUnitTabStops(window->lstMXInfo->font(), {190}).last());
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());

    // The same QPointer takes the new window, so TearDown deletes it.
    window = new frmMXQuery(*context);
    EXPECT_EQ(window->txtDomain->text(), "");
    EXPECT_EQ(window->lstMXInfo->count(), 0);
    EXPECT_EQ(context->state().MxRecordCount, 3);
    EXPECT_EQ(context->state().QueryDomain, "example.com");
}

}  // namespace

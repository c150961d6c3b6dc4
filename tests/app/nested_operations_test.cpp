// A DNS lookup and a route trace started inside each other through the windows: the lookup
// blocks all input but not painting, and delays a running trace by no more than its own bound.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accounts/local_sources.h"
#include "app/form1.h"
#include "core/socket_library.h"
#include "dns/frm_mx_query.h"
#include "tests/net/late_dns_server.h"
#include "tests/support/event_counter.h"
#include "tests/support/fake_connected_state.h"
#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_name_lookups.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/readable_fd.h"
#include "tests/support/scripted_echo.h"
#include "tests/support/scripted_echo_sender.h"
#include "ui/event_loop_waiter.h"
#include "ui/message_box.h"

namespace {

using namespace std::chrono_literals;
using core::Clock;

// Each probe waits through the trace's waiter for an answer that comes answerAfter after it
// went out, as the helper's client waits on its pipe, and gives up after its own time-out.
struct LateAnswers {
    std::chrono::milliseconds answerAfter{100};
    std::chrono::milliseconds giveUpAfter{2400};
    struct Probe {
        Clock::time_point sent;
        core::WaitResult waited;
    };
    std::vector<Probe> probes;

    void wait(core::FdWaiter& waiter) {
        const auto sent = Clock::now();
        const test::Alarm answer(answerAfter);
        probes.push_back({sent, waiter.waitReadable(answer.fd(), sent + giveUpAfter)});
    }
};

class NestedOperationsTest : public ::testing::Test {
  protected:
    static constexpr auto kLookupBound = 400ms;

    void SetUp() override {
        test::qtApp();
        ui::setMessageSink(&messages);
        resolver.hosts["target.test"] = "10.0.0.9";
        echo.path = {{1, {test::router("10.0.0.1", 27)}}, {2, {test::echoFrom("10.0.0.9")}}};
        echo.duringSend = [this](int) { late.wait(probeWaiter); };
        form = std::make_unique<Form1>(AppServices{sockets, resolver, echo, lookup.context(),
                                                   connectedState, accountSources.services(),
                                                   hopNames, monitorEcho, hopNames});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->findChild<QAction*>("mnuFileMXQuery")->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<frmMXQuery*>(w)) lookupWindow = found;
        ASSERT_NE(lookupWindow, nullptr);
        lookupWindow->txtDomain->setText("example.test");
        form->findChild<QComboBox*>("Combo1")->setCurrentText("target.test");
    }
    void TearDown() override {
        delete lookupWindow.data();
        form.reset();
        ui::setMessageSink(nullptr);
    }

    void pressTraceRoute() {
        QTest::mouseClick(form->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    }
    // Enter in the domain box; returns when the lookup has ended.
    void lookUp() {
        lookupStarted = Clock::now();
        QTest::keyClick(lookupWindow->txtDomain, Qt::Key_Return);
        lookupEnded = Clock::now();
    }
    QString report() const { return form->findChild<QPlainTextEdit*>("Text4")->toPlainText(); }

    testnet::LateDnsLookup lookup{100ms, kLookupBound};
    core::NullSocketLibrary sockets;
    test::FakeHostResolver resolver;
    test::Log log;
    test::ScriptedEcho echo{log};
    ui::EventLoopWaiter probeWaiter;
    LateAnswers late;
    test::FakeConnectedState connectedState;
    accounts::LocalSources accountSources;
    test::FakeNameLookups hopNames;
    test::ScriptedEchoSender monitorEcho;
    test::MessageRecorder messages;
    std::unique_ptr<Form1> form;
    QPointer<frmMXQuery> lookupWindow;
    Clock::time_point lookupStarted, lookupEnded;
};

TEST_F(NestedOperationsTest, LookupDuringATraceDelaysOnlyItsNextStep) {
    // The lookup starts 30 ms into the first probe, which is answered at 100 ms.
    const struct {
        const char* name;
        std::chrono::milliseconds dnsAnswer;  // negative: never
        std::chrono::milliseconds probeTimeout;
        bool listed;  // else the lookup's error
    } cases[] = {
        {"lookup answered before the probe", 40ms, 2400ms, true},
        {"lookup answered after the probe", 200ms, 2400ms, true},
        {"probe's time-out passes during the lookup", 300ms, 200ms, true},
        {"lookup never answered", -1ms, 200ms, false},
    };
    for (const auto& c : cases) {
        late.probes.clear();
        messages.messages.clear();
        late.giveUpAfter = c.probeTimeout;
        lookup.server.setDelay(c.dnsAnswer);
        QTimer::singleShot(30, [this] { lookUp(); });
        // Readiness of the probe left unread during the lookup must not fire again and again.
        test::EventCounter activations(QEvent::SockAct);
        pressTraceRoute();
        EXPECT_LT(activations.count, 20) << c.name;

        ASSERT_EQ(late.probes.size(), 2u) << c.name << "\n" << report().toStdString();
        EXPECT_EQ(late.probes[0].waited, core::WaitResult::Ready) << c.name;
        EXPECT_TRUE(report().endsWith("Trace Route Complete")) << c.name;
        // The next probe goes out once the lookup has ended, and no later than its bound allows.
        EXPECT_GE(late.probes[1].sent, lookupEnded) << c.name;
        EXPECT_LT(late.probes[1].sent, lookupStarted + kLookupBound + 250ms) << c.name;
        if (c.listed) {
            EXPECT_EQ(lookupWindow->lstMXInfo->count(), 10) << c.name;
            EXPECT_TRUE(messages.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(lookupWindow->lstMXInfo->count(), 0) << c.name;
            ASSERT_EQ(messages.messages.size(), 1u) << c.name;
            EXPECT_EQ(messages.messages[0].text, "Problem receiving MX query") << c.name;
        }
    }
}

TEST_F(NestedOperationsTest, TraceCannotStartInsideALookupButTheWindowsRepaint) {
    lookup.server.setDelay(300ms);
    test::EventCounter paints(QEvent::Paint, [this](QObject* o) {
        return o->isWidgetType() && static_cast<QWidget*>(o)->window() == form.get();
    });
    QTimer::singleShot(30, [this] { pressTraceRoute(); });
    QTimer::singleShot(60, [this] { form->centralWidget()->update(); });
    lookUp();
    paints.counting = false;

    EXPECT_EQ(lookupWindow->lstMXInfo->count(), 10);
    EXPECT_TRUE(late.probes.empty());
    EXPECT_EQ(form->findChild<QListWidget*>("List1")->count(), 0);
    EXPECT_GT(paints.count, 0);
    // The button was never pressed, so nothing is left disabled: a trace starts as usual.
    pressTraceRoute();
    EXPECT_EQ(late.probes.size(), 2u);
}

}  // namespace

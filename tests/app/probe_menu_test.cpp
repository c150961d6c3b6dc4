// View > Probe in the main window: the method and the port of the traces to come, told to the
// echo service, named in the report's header, remembered across a restart; a choice made while a
// trace runs waits for the next one; the route monitor opened then probes the same way.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/form1_fixture.h"
#include "tests/support/wait_past.h"

namespace {

using probe::ProbeMethod;
using test::echoFrom;
using trace::AnswerKind;

// Drives the probe menu as a user would and checks what reaches the echo double, the report and
// the route monitor. A test picks a method with action(), may set a port with choosePort(), then
// runs trace() and reads the first report line with header(). The menu choice shows in
// echo.probing straight away, while echo.path decides which answers the next trace gets, so the
// path must be set before trace(). The window, the doubles and the stored choice come from the
// shared fixture.
class ProbeMenuTest : public test::Form1Fixture {
  protected:
    // The tests read the finished report right after this returns, so the whole trace runs inside
    // the click.
    void trace() {
        child<QComboBox>("Combo1")->setCurrentText("target.test");
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    }
    std::string header() {
        const QString text = child<QPlainTextEdit>("Text4")->toPlainText();
        // With no line break yet, indexOf gives -1 and left(-1) returns the whole text, so a
        // one-line report still works.
        return text.left(text.indexOf(QLatin1Char('\n'))).toStdString();
    }
    // Port..., answered with port (or cancelled when 0).
    void choosePort(int port) {
        action("mnuViewProbePort")->trigger();
        // The dialog is looked up after trigger() has returned, so the menu item must open it
        // without blocking.
        auto* dialog = form->findChild<QInputDialog*>(QStringLiteral("dlgProbePort"));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        if (port == 0) {
            dialog->reject();
        } else {
            dialog->setIntValue(port);
            dialog->accept();
        }
        QApplication::processEvents();
    }
    // Returns every ticked item rather than the first, so comparing with a single name also proves
    // that the other methods lost their tick.
    std::vector<std::string> checked() {
        std::vector<std::string> names;
        for (QAction* item : child<QMenu>("mnuViewProbe")->actions())
            if (item->isChecked()) names.push_back(item->objectName().toStdString());
        return names;
    }
};

TEST_F(ProbeMenuTest, ItemsIcmpAtFirstStartWithoutAPort) {
    std::vector<std::pair<std::string, std::string>> items;
    // The separator is an action too, which is why the expected list holds an entry with empty
    // text.
    for (QAction* item : child<QMenu>("mnuViewProbe")->actions())
        items.emplace_back(item->objectName().toStdString(), item->text().toStdString());
    EXPECT_EQ(items,
              (std::vector<std::pair<std::string, std::string>>{{"mnuViewProbeIcmp", "&ICMP Echo"},
                                                                {"mnuViewProbeUdp", "&UDP"},
                                                                {"mnuViewProbeTcp", "&TCP SYN"},
                                                                {"mnuViewProbeLine", ""},
                                                                {"mnuViewProbePort", "Port..."}}));
    EXPECT_EQ(checked(), (std::vector<std::string>{"mnuViewProbeIcmp"}));
    EXPECT_FALSE(action("mnuViewProbePort")->isEnabled());
    // A default Probing stands for ICMP without a port, so the same comparison serves after
    // switching back to ICMP.
    EXPECT_EQ(echo.probing, trace::Probing{});
    echo.path = {{1, {echoFrom("10.0.0.9")}}};
    trace();
    EXPECT_EQ(header(), "Tracing Route to target.test:");
}

// Each method keeps its own port; the choice goes to the echo service at once, which has its
// helper for the next trace started anew.
TEST_F(ProbeMenuTest, MethodAndPortReachTheEchoServiceAndTheHeader) {
    // The order matters, because the window remembers ports from one case to the next. TCP starts
    // at 80, the third case sets it to 443, the fourth sets UDP to 53, and the last returns to TCP
    // without choosing a port and must find 443, not 80.
    const struct {
        const char* item;
        int port;  // chosen with Port..., 0: none
        trace::Probing probing;
        // The answer the target gives, which must end the trace as reached; it differs by method,
        // and TCP counts both an accepted and a reset connection.
        AnswerKind reached;
        const char* header;
    } cases[] = {
        {"mnuViewProbeUdp",
         0,
         {ProbeMethod::Udp, 33434},
         AnswerKind::PortUnreachable,
         "Tracing Route to target.test with UDP to port 33434:"},
        {"mnuViewProbeTcp",
         0,
         {ProbeMethod::Tcp, 80},
         AnswerKind::SynAck,
         "Tracing Route to target.test with TCP SYN to port 80:"},
        {"mnuViewProbeTcp",
         443,
         {ProbeMethod::Tcp, 443},
         AnswerKind::Reset,
         "Tracing Route to target.test with TCP SYN to port 443:"},
        {"mnuViewProbeUdp",
         53,
         {ProbeMethod::Udp, 53},
         AnswerKind::UdpReply,
         "Tracing Route to target.test with UDP to port 53:"},
        {"mnuViewProbeTcp",
         0,
         {ProbeMethod::Tcp, 443},
         AnswerKind::Reset,
         "Tracing Route to target.test with TCP SYN to port 443:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Taken before the choice, so that only preparations caused by this case count.
        const int prepares = echo.prepares;
        action(c.item)->trigger();
        EXPECT_EQ(checked(), (std::vector<std::string>{c.item}));
        EXPECT_TRUE(action("mnuViewProbePort")->isEnabled());
        if (c.port) choosePort(c.port);
        EXPECT_EQ(echo.probing, c.probing);
        // The probing is compared before this wait and the preparation after it, since the helper
        // may be started a little after the choice. Picking a method and then a port may prepare
        // more than once, hence "greater than" below.
        test::waitPast(std::chrono::milliseconds(80));
        EXPECT_GT(echo.prepares, prepares);
        echo.path = {{1, {test::answerOf(c.reached, "10.0.0.9")}}};
        trace();
        EXPECT_EQ(header(), c.header);
        EXPECT_TRUE(child<QPlainTextEdit>("Text4")->toPlainText().endsWith(
            QStringLiteral("Trace Route Complete")));
    }
    // The last case left TCP at 443; cancelling the dialog must change neither the method nor the
    // port.
    choosePort(0);
    EXPECT_EQ(echo.probing, (trace::Probing{ProbeMethod::Tcp, 443}));
    action("mnuViewProbeIcmp")->trigger();
    EXPECT_EQ(echo.probing, trace::Probing{});
    EXPECT_FALSE(action("mnuViewProbePort")->isEnabled());
}

TEST_F(ProbeMenuTest, TheChoiceIsRememberedAcrossARestartOfTheWindow) {
    action("mnuViewProbeTcp")->trigger();
    choosePort(8443);
    // The first window is destroyed before the second is built, so the new one can only take its
    // tick from what was stored outside the window.
    form.reset();
    openMainWindow();
    EXPECT_EQ(checked(), (std::vector<std::string>{"mnuViewProbeTcp"}));
    EXPECT_EQ(echo.probing, (trace::Probing{ProbeMethod::Tcp, 8443}));
}

// The running trace was opened for its method: its probes and its report keep it.
TEST_F(ProbeMenuTest, AChoiceDuringATraceIsTheNextTracesOwn) {
    // Two hops are needed: the method changes while the first probe is sent, and the trace still
    // has a second one to send under its old method.
    echo.path = {{1, {test::router("10.0.0.1")}}, {2, {echoFrom("10.0.0.9")}}};
    echo.duringSend = [this](int ttl) {
        if (ttl == 1) action("mnuViewProbeUdp")->trigger();
    };
    trace();
    EXPECT_EQ(header(), "Tracing Route to target.test:");
    EXPECT_TRUE(child<QPlainTextEdit>("Text4")->toPlainText().endsWith(
        QStringLiteral("Trace Route Complete")));
    // Otherwise the hook would choose UDP again during the second trace.
    echo.duringSend = nullptr;
    // A port-unreachable answer from the target ends a UDP trace, here at the first hop. No port
    // was chosen, so the header names UDP's initial 33434.
    echo.path = {{1, {test::answerOf(AnswerKind::PortUnreachable, "10.0.0.9")}}};
    trace();
    EXPECT_EQ(header(), "Tracing Route to target.test with UDP to port 33434:");
}

TEST_F(ProbeMenuTest, TheRouteMonitorOpenedThenProbesTheSameWay) {
    action("mnuViewProbeTcp")->trigger();
    choosePort(443);
    // Nothing is typed into the monitor itself; it has to take its target from the main window.
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QWidget* monitor = openTool("mnuViewRouteMonitor", "frmRouteMonitor");
    ASSERT_NE(monitor, nullptr);
    QTest::mouseClick(monitor->findChild<QPushButton*>(QStringLiteral("cmdStart")), Qt::LeftButton);
    // The monitor has an echo double of its own, so the choice must be handed on to it; the open
    // count then shows that it really started probing.
    EXPECT_EQ(monitorEcho.probing, (trace::Probing{ProbeMethod::Tcp, 443}));
    EXPECT_GT(monitorEcho.opens, 0);
}

}  // namespace

// View > Hop Names in the main window, on a fake of the name lookups: names beside their hops,
// what the user typed kept, Stop and new traces, turning it on afterwards, the choice kept
// across a restart, and a trace that is the same with names on or off.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBlock>

#include "tests/app/form1_fixture.h"
#include "tests/support/wait_past.h"

namespace {

using test::echoFrom;
using test::router;

class HopNamesTest : public test::Form1Fixture {
  protected:
    // A trace, and the event loop's next turn, which paints its last lines and then asks for the
    // names of its hops.
    void trace() {
        child<QComboBox>("Combo1")->setCurrentText("target.test");
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
        QApplication::processEvents();
    }
    std::string report() { return child<QPlainTextEdit>("Text4")->toPlainText().toStdString(); }
    QAction* hopNamesItem() { return action("mnuViewHopNames"); }
    // Lets the window paint a frame while a probe is out: the hops reported so far are then
    // looked up.
    static void letAFramePass() { test::waitPast(std::chrono::milliseconds(40)); }
};

TEST_F(HopNamesTest, NamesStandBesideTheirAddressesAsPlainTextCutToADnsNamesLength) {
    hopNamesItem()->trigger();
    const std::string longest(300, 'n');
    echo.path = {{1, {router("10.0.0.1", 12)}},
                 {2, {router("10.0.0.2", 12)}},
                 {4, {router("10.0.0.4", 12)}},
                 {5, {echoFrom("10.0.0.9", 12)}}};
    bool shownDuringTrace = false;
    echo.duringSend = [&](int ttl) {
        if (ttl == 3) letAFramePass();
        // A name that comes during the trace goes onto its line within a frame or so, also
        // while the trace waits for a silent hop.
        if (ttl == 3 && hopNames.pending() == 2) {
            hopNames.answer("10.0.0.1", "<b>r1</b>.lab.test");
            shownDuringTrace = QTest::qWaitFor(
                [&] {
                    return report().find("10.0.0.1 (<b>r1</b>.lab.test)\n") != std::string::npos;
                },
                200);
        }
    };
    trace();
    EXPECT_TRUE(shownDuringTrace);
    hopNames.answer("10.0.0.2", longest);
    hopNames.answer("10.0.0.9", "target\xe2\x80\xa9.lab.test");
    EXPECT_EQ(hopNames.addresses(),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.4", "10.0.0.9"}));

    EXPECT_EQ(report(),
              "Tracing Route to target.test:\n\n"
              "Hop #\t1\t12 ms\t10.0.0.1 (<b>r1</b>.lab.test)\n"
              "Hop #\t2\t12 ms\t10.0.0.2 (" +
                  std::string(253, 'n') +
                  ")\n"
                  "Hop #\t3\t*\tRequest timed out.\n"
                  "Hop #\t4\t12 ms\t10.0.0.4\n"
                  "Hop #\t5\t12 ms\t10.0.0.9 (target\xef\xbf\xbd.lab.test)\n"
                  "\nTrace Route Complete");
    EXPECT_EQ(child<QPlainTextEdit>("Text4")->document()->blockCount(), 9);
}

TEST_F(HopNamesTest, WhatTheUserTypedIntoTheReportIsNeverOverwritten) {
    hopNamesItem()->trigger();
    echo.path = {{1, {router("10.0.0.1")}},
                 {2, {router("10.0.0.2")}},
                 {3, {router("10.0.0.3")}},
                 {4, {echoFrom("10.0.0.9")}}};
    trace();
    auto* text4 = child<QPlainTextEdit>("Text4");
    const auto typeAt = [text4](int block, bool atEnd, const QString& typed) {
        QTextCursor at(text4->document()->findBlockByNumber(block));
        if (atEnd) at.movePosition(QTextCursor::EndOfBlock);
        text4->setTextCursor(at);
        QTest::keyClicks(text4, typed);
    };
    typeAt(2, true, " slow?");     // after hop 1's address
    typeAt(0, false, "my notes");  // and a line break: every hop line moves down
    QTest::keyClick(text4, Qt::Key_Return);
    QTextCursor hop3(text4->document()->findBlockByNumber(5));
    hop3.select(QTextCursor::BlockUnderCursor);
    hop3.removeSelectedText();  // hop 3's line, gone
    hopNames.answer("10.0.0.1", "r1.lab.test");
    hopNames.answer("10.0.0.2", "r2.lab.test");
    hopNames.answer("10.0.0.3", "r3.lab.test");

    EXPECT_EQ(report(),
              "my notes\nTracing Route to target.test:\n\n"
              "Hop #\t1\t<10 ms\t10.0.0.1 slow?\n"
              "Hop #\t2\t<10 ms\t10.0.0.2 (r2.lab.test)\n"
              "Hop #\t4\t<10 ms\t10.0.0.9\n"
              "\nTrace Route Complete");
}

// Names still on their way belong to a trace that is over: neither Stop's trace nor the one
// before the new trace gets them, and the new trace's lines get only their own.
TEST_F(HopNamesTest, StopAndANewTraceGiveUpTheNamesOnTheirWay) {
    hopNamesItem()->trigger();
    for (const bool stop : {true, false}) {
        hopNames.asked.clear();
        echo.path = {{1, {router("10.0.0.1")}}, {2, {router("10.0.0.2")}}};
        echo.duringSend = [&](int ttl) {
            if (ttl < 3) return;
            letAFramePass();
            if (stop)
                QTest::mouseClick(child<QPushButton>("cmdStop"), Qt::LeftButton);
            else
                echo.path[3] = {echoFrom("10.0.0.9")};
        };
        trace();
        std::vector<std::string> asked{"10.0.0.1", "10.0.0.2"};
        if (!stop) asked.push_back("10.0.0.9");
        ASSERT_EQ(hopNames.addresses(), asked) << stop;
        EXPECT_EQ(hopNames.pending(), stop ? 0u : 3u) << stop;

        echo.duringSend = nullptr;
        echo.path = {{1, {router("10.0.1.1")}}, {2, {echoFrom("10.0.0.9")}}};
        trace();
        hopNames.answer(0, "r1-first.lab.test");
        hopNames.answer("10.0.1.1", "r1-second.lab.test");
        EXPECT_EQ(report(),
                  "Tracing Route to target.test:\n\n"
                  "Hop #\t1\t<10 ms\t10.0.1.1 (r1-second.lab.test)\n"
                  "Hop #\t2\t<10 ms\t10.0.0.9\n"
                  "\nTrace Route Complete")
            << stop;
    }
}

TEST_F(HopNamesTest, OffAtFirstStartAndTurningItOnNamesTheLastTracesHops) {
    EXPECT_FALSE(hopNamesItem()->isChecked());
    echo.path = {{1, {router("10.0.0.1")}}, {2, {echoFrom("10.0.0.9")}}};
    trace();
    EXPECT_TRUE(hopNames.asked.empty());

    hopNamesItem()->trigger();
    EXPECT_TRUE(hopNamesItem()->isChecked());
    EXPECT_EQ(hopNames.addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.9"}));
    hopNames.answer("10.0.0.9", "target.lab.test");
    EXPECT_NE(report().find("Hop #\t2\t<10 ms\t10.0.0.9 (target.lab.test)\n"), std::string::npos);
}

TEST_F(HopNamesTest, TheChoiceIsRememberedAcrossARestartOfTheWindow) {
    // The test's own settings, never the user's.
    EXPECT_FALSE(QSettings().fileName().startsWith(QDir::homePath()))
        << QSettings().fileName().toStdString();
    for (const bool on : {true, false}) {
        hopNamesItem()->trigger();
        form.reset();
        openMainWindow();
        EXPECT_EQ(hopNamesItem()->isChecked(), on);
        hopNames.asked.clear();
        echo.path = {{1, {echoFrom("10.0.0.9")}}};
        trace();
        EXPECT_EQ(hopNames.asked.size(), on ? 1u : 0u);
    }
}

TEST_F(HopNamesTest, TheTraceIsTheSameWithNamesOnOrOff) {
    const test::Path path = {{1, {router("10.0.0.1", 27)}},
                             {3, {test::silent(), router("10.0.0.3", 1300)}},
                             {4, {echoFrom("10.0.0.9", 3)}}};
    struct Seen {
        std::string report;
        std::vector<std::string> list1;
        std::vector<std::string> probes;
    };
    const auto run = [&] {
        echo.sent.clear();
        echo.path = path;
        trace();
        Seen seen{report(), {}, {}};
        const auto* list = child<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i)
            seen.list1.push_back(list->item(i)->text().toStdString());
        for (const auto& p : echo.sent)
            seen.probes.push_back(core::ipText(p.destination) + " " + std::to_string(p.ttl) + " " +
                                  p.data + " " + std::to_string(p.timeout.count()));
        return seen;
    };
    const Seen off = run();
    hopNamesItem()->trigger();
    hopNames.asked.clear();
    const Seen on = run();
    EXPECT_EQ(on.report, off.report);
    EXPECT_EQ(on.list1, off.list1);
    EXPECT_EQ(on.probes, off.probes);
    EXPECT_EQ(hopNames.asked.size(), 3u);  // the names would come after
}

}  // namespace

// The main window: its designed state, menus, tab stops, tool windows, and a trace run from it.
#include "app/form1.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>
#include <functional>
#include <map>

#include "app/preset_hosts.h"
#include "tests/app/form1_fixture.h"
#include "tests/support/event_counter.h"
#include "tests/support/wait_past.h"
#include "trace/about_trace_route.h"
#include "ui/tab_stops.h"
#include "ui/twips.h"

namespace {

// Each test gets a new main window with cleared settings, and runs it against scripted services.
// echo.path gives the answers to the probe of each TTL, and echo.duringSend is called while a
// probe is out, which is how a test looks at the window or acts on it in the middle of a trace. A
// click on Command1 returns when the trace is over, so the checks after it see the final state.
class Form1Test : public test::Form1Fixture {};

TEST_F(Form1Test, StartsInItsDesignedState) {
    EXPECT_EQ(form->windowTitle(), "Ostrelle c/o Kestrin");
    // The sizes are given in twips, 1440 to the inch. At 96 dots per inch that is 15 to the pixel,
    // so 6735 by 8085 twips make 449 by 539 pixels.
    EXPECT_EQ(form->centralWidget()->size(),
              QSize(ui::twipsToPixels(6735), ui::twipsToPixels(8085)));
    auto* combo = child<QComboBox>("Combo1");
    ASSERT_EQ(combo->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(combo->itemText(i), app::kPresetHosts[i]);
    // The second preset is the one selected at start. The fixture's resolver knows it, so a test
    // can trace without choosing a host.
    EXPECT_EQ(combo->currentText(), app::kPresetHosts[1]);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(child<QLineEdit>("Text1")->text(), "");
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), "32");
    EXPECT_EQ(child<QPlainTextEdit>("Text4")->toPlainText(), "");
    EXPECT_FALSE(child<QPlainTextEdit>("Text4")->isReadOnly());
    EXPECT_EQ(child<QListWidget>("List1")->count(), 0);
    EXPECT_EQ(child<QPushButton>("Command1")->text(), "Trace Route");
    EXPECT_TRUE(child<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdStop")->isEnabled());
    // A widget has the focus just while its window is active, which is why the fixture activates
    // the form after showing it.
    EXPECT_EQ(QApplication::focusWidget(), combo);
}

TEST_F(Form1Test, ControlsStandAtTheirTwipsPlaces) {
    struct Place {
        const char* name;
        int left, top, width, height;
    };
    // geometry() counts from the parent widget's corner, so the places of controls inside a frame
    // are relative to that frame, not to the window.
    const Place places[] = {
        {"Combo1", 1920, 120, 4695, 315},    {"Text1", 1920, 600, 4455, 285},
        {"Frame1", 120, 960, 1935, 1455},    {"Text2", 360, 480, 1335, 285},
        {"Text3", 360, 1080, 1335, 285},     {"Text4", 1800, 2520, 4815, 5415},
        {"Command1", 3240, 1440, 2415, 375}, {"cmdStop", 3240, 1920, 2415, 375},
        {"List1", 120, 2520, 1215, 5325},    {"Label1", 120, 240, 1575, 255},
        {"Label2", 120, 840, 1455, 255},     {"Label3", 240, 600, 2175, 255},
        {"Label4", 240, 120, 2175, 255},
    };
    for (const Place& p : places) {
        auto* w = child<QWidget>(p.name);
        EXPECT_EQ(w->geometry(), QRect(ui::twipsToPixels(p.left), ui::twipsToPixels(p.top),
                                       ui::twipsToPixels(p.width), ui::twipsToPixels(p.height)))
            << p.name;
    }
    // Enlarging the window moves nothing.
    const QRect before = child<QWidget>("Text4")->geometry();
    form->resize(form->size() * 2);
    // Lets the resize and any layout it sets off take effect before the place is compared.
    QApplication::processEvents();
    EXPECT_EQ(child<QWidget>("Text4")->geometry(), before);
}

TEST_F(Form1Test, TabOrderFollowsTheDesign) {
    // These are the object names in the order that repeated presses of Tab should reach them.
    const char* order[] = {"Combo1", "Text1",    "Text2",   "Text3",
                           "Text4",  "Command1", "cmdStop", "List1"};
    child<QPushButton>("cmdStop")->setEnabled(true);  // a disabled button is skipped
    QWidget* w = child<QWidget>(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The focus chain holds every widget of the window, also labels and the inner parts of
        // compound controls. Widgets that take no focus, or that hand it on to a proxy as an
        // editable combo box's line edit does, are no tab stops of their own and are stepped over.
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->focusProxy()) w = w->nextInFocusChain();
        EXPECT_EQ(w->objectName(), order[i]);
    }
}

TEST_F(Form1Test, MenuTreeHasItsCaptionsAndNames) {
    // The defaults describe a plain command, enabled and without a shortcut, so the tables below
    // spell out just what differs.
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence keys = {};
        bool enabled = true;  // at start
    };
    // A failed ASSERT in here ends the check of this one menu; the menus after it are still
    // checked.
    auto expectItems = [&](const char* menuName, std::vector<Item> items) {
        auto* menu = child<QMenu>(menuName);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size())) << menuName;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(actions[i]->objectName(), items[i].name);
            // A separator has no caption of its own to compare; the tables mark it with "-".
            if (actions[i]->isSeparator())
                EXPECT_STREQ(items[i].caption, "-");
            else
                EXPECT_EQ(actions[i]->text(), items[i].caption);
            EXPECT_EQ(actions[i]->isEnabled(), items[i].enabled) << items[i].name;
            EXPECT_EQ(actions[i]->shortcut(), items[i].keys) << items[i].name;
        }
    };
    const QList<QAction*> bar = form->menuBar()->actions();
    // Guards the four indexed reads that follow.
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    EXPECT_EQ(bar[2]->text(), "&View");
    EXPECT_EQ(bar[3]->text(), "&Help");
    // Nothing to save or copy before a trace.
    expectItems("MnuFile", {{"mnuFileSaveReport", "Save Report &As...",
                             QKeySequence::fromString("Ctrl+S"), false},
                            {"mnuFileSaveLine", "-"},
                            {"MnuFileNTOnly", "NT Only"},
                            {"mnuFileConnectionStatus", "Connection Status"},
                            {"mnuFileMXQuery", "DNS and Mail Server Info"},
                            {"Mnuline", "-"},
                            {"mnuFileExit", "E&xit"}});
    expectItems("MnuFileNTOnly", {{"mnuFileValidateUser", "Validate User"},
                                  {"mnuFileGetTime", "Get Time"},
                                  {"mnuFileLoggedInUsers", "Show Logged In Users"}});
    expectItems(
        "mnuHelp",
        {{"mnuHelpLoggedIn", "Logged In User"}, {"Mnuline2", "-"}, {"mnuHelpAbout", "About"}});
    expectItems("mnuHelpAbout", {{"mnuHelpAboutTraceRoute", "Trace Route"}});
    expectItems("mnuEdit", {{"mnuEditCopyReport", "&Copy Report",
                             QKeySequence::fromString("Ctrl+Shift+C"), false}});
    expectItems("mnuView", {{"mnuViewHopNames", "Hop &Names"},
                            {"mnuViewProbe", "Probe"},
                            {"mnuViewRouteMonitor", "Route &Monitor"}});
    EXPECT_TRUE(action("mnuViewHopNames")->isCheckable());
    // The fixture clears the stored settings before it opens the window, so no earlier choice can
    // show here.
    EXPECT_FALSE(action("mnuViewHopNames")->isChecked());  // at first start
}

TEST_F(Form1Test, ReportColumnsStartAtTheFourTabStops) {
    auto* text4 = child<QPlainTextEdit>("Text4");
    // Dialog units scale with the font, so the expected pixel positions are worked out from the
    // font that the report really uses.
    const QList<qreal> stops = ui::dialogUnitTabStops(text4->font(), {30, 54, 105, 182});
    EXPECT_EQ(text4->document()->defaultTextOption().tabArray(), stops);

    const QString line = QStringLiteral("Hop #\t7\t27 ms\t10.1.2.3");
    text4->setPlainText(line);
    // The line has to be laid out before its positions can be measured.
    QApplication::processEvents();
    const QTextLayout* layout = text4->document()->firstBlock().layout();
    ASSERT_GT(layout->lineCount(), 0);
    const QTextLine first = layout->lineAt(0);
    // The x of the first character is taken off below, because tab stops count from where the text
    // starts and not from the edge of the view.
    const qreal margin = first.cursorToX(0);
    int column = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] != '\t') continue;
        // The character after a tab stands at its column's start. The tabs of this line are at 5,
        // 7 and 13, so the characters at 6, 8 and 14 are measured against the first three stops.
        EXPECT_NEAR(first.cursorToX(i + 1) - margin, stops[column], 1.0) << "column " << column;
        ++column;
    }
    // Makes sure that the loop met all three tabs; the fourth stop isn't used by a hop line.
    EXPECT_EQ(column, 3);
}

TEST_F(Form1Test, ToolWindowsOpenOnceAndAgainAfterClosing) {
    for (const auto& [command, window] : test::kToolCommands) {
        // Looks the window up afresh on each call, as the earlier one may have been destroyed in
        // between.
        auto open = [window = QString::fromLatin1(window)] {
            QList<QWidget*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == window && w->isVisible()) found.append(w);
            return found;
        };
        action(command)->trigger();
        // The second command must bring no second window while the first is open.
        action(command)->trigger();
        ASSERT_EQ(open().size(), 1) << window;

        // A QPointer turns null when its widget is destroyed, which tells a deleted window from
        // one that was just hidden.
        QPointer<QWidget> first(open().front());
        // A window without a Close button closes with its title bar's close box.
        if (auto* cmdClose = first->findChild<QPushButton*>("cmdClose"))
            QTest::mouseClick(cmdClose, Qt::LeftButton);
        else
            first->close();
        // A deferred deletion waits for an event loop, and none is running here. Sending the event
        // by hand destroys the closed window now; without this the next check would still find it
        // alive.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull()) << window;
        action(command)->trigger();
        EXPECT_EQ(open().size(), 1) << window;
        open().front()->close();
        // The reopened window is destroyed too, before the next command's turn.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Form1Test, LoggedInUserShowsOneInformationBoxAndNoWindow) {
    // The list of top-level widgets also holds hidden ones and menus, so the test compares the
    // count before and after instead of expecting a fixed number.
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    action("mnuHelpLoggedIn")->trigger();
    ASSERT_EQ(messages.messages.size(), 1u);
    // Whatever the call left after the NUL stays out of the box.
    EXPECT_EQ(messages.messages[0].text, "Login User: user1\r\nComputer Name: WS01");
    EXPECT_EQ(messages.messages[0].title, "Logged In User Information");
    EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Information);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

TEST_F(Form1Test, TraceRunsFromTheButtonAndReenablesIt) {
    bool disabledDuringTrace = false;
    // The buttons can be seen in their mid-trace state just from inside a probe. Both must have
    // swapped: Command1 off, cmdStop on.
    echo.duringSend = [&](int) {
        disabledDuringTrace = !child<QPushButton>("Command1")->isEnabled() &&
                              child<QPushButton>("cmdStop")->isEnabled();
    };
    echo.path = {{1, {test::router("10.0.0.1", 12)}}, {2, {test::echoFrom("10.0.0.9", 12)}}};
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    EXPECT_TRUE(disabledDuringTrace);
    EXPECT_EQ(child<QLineEdit>("Text1")->text(), "10.0.0.9");
    EXPECT_EQ(child<QPlainTextEdit>("Text4")->toPlainText(),
              "Tracing Route to target.test:\n\n"
              "Hop #\t1\t12 ms\t10.0.0.1\n"
              "Hop #\t2\t12 ms\t10.0.0.9\n"
              "\nTrace Route Complete");
    EXPECT_EQ(child<QListWidget>("List1")->count(), 2);
    EXPECT_TRUE(child<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdStop")->isEnabled());
    // The echo service must be closed as the last logged step of a trace.
    EXPECT_EQ(log.back(), "echo close");
}

// The longest IPv6 text (39 characters) is one line of the report, all of it within reach of the
// scroll bar, and Text1 holds the address as the report writes it.
TEST_F(Form1Test, Ipv6AddressesShowInTheirOneFormAndTheLongestStaysReadable) {
    const std::string longest = "2001:dbc8:1234:5678:9abc:def0:1234:5678";
    // Eight groups of four digits and seven colons make 39 characters, the most that plain
    // hexadecimal groups can take.
    ASSERT_EQ(longest.size(), 39u);
    // The resolver answers in capitals, so Text1 matches just if the window writes the address in
    // its own form.
    resolver.hosts["six.test"] = "2001:DBC8:1234:5678:9ABC:DEF0:1234:5678";
    echo.path = {{1, {test::router("2001:db8:1::2", 12)}}, {2, {test::echoFrom(longest, 27)}}};
    child<QComboBox>("Combo1")->setCurrentText("six.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    EXPECT_EQ(child<QLineEdit>("Text1")->text().toStdString(), longest);
    auto* report = child<QPlainTextEdit>("Text4");
    EXPECT_EQ(report->toPlainText().toStdString(),
              "Tracing Route to six.test:\n\n"
              "Hop #\t1\t12 ms\t2001:db8:1::2\n"
              "Hop #\t2\t27 ms\t" +
                  longest + "\n\nTrace Route Complete");
    QApplication::processEvents();
    // Blocks count from 0: the heading, the empty line, hop 1, and then hop 2 with the long
    // address as block 3.
    const QTextBlock line = report->document()->findBlockByNumber(3);
    ASSERT_TRUE(line.text().endsWith(QString::fromStdString(longest)));
    // More than one layout line would mean that the address had been wrapped.
    ASSERT_EQ(line.layout()->lineCount(), 1);
    const qreal lineEnd =
        line.layout()->lineAt(0).naturalTextRect().right() + report->document()->documentMargin();
    const QScrollBar* bar = report->horizontalScrollBar();
    // Scrolled fully right, the view shows the pixels from the bar's maximum up to that plus the
    // view's width, so the line's end has to lie within this sum.
    EXPECT_GE(bar->maximum() + report->viewport()->width(), qFloor(lineEnd));
}

TEST_F(Form1Test, EchoServiceGetsReadyWhenTheWindowOpensAndAfterEachTrace) {
    // Getting ready is put off until shortly after the window opens or a trace ends, so the test
    // waits past that delay before it counts.
    const auto settle = [] { test::waitPast(std::chrono::milliseconds(200)); };
    settle();
    EXPECT_EQ(echo.prepares, 1);
    // The -1 can't be mistaken for a count, so it would show that no probe was sent.
    int preparesDuringTrace = -1;
    echo.duringSend = [&](int) { preparesDuringTrace = echo.prepares; };
    echo.path = {{1, {test::echoFrom("10.0.0.9")}}};
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(preparesDuringTrace, 1);
    // Checked before settle(): the second preparation must still be ahead when the click returns.
    EXPECT_EQ(echo.prepares, 1);  // not on the trace's time
    settle();
    EXPECT_EQ(echo.prepares, 2);
}

TEST_F(Form1Test, FastTraceIsReadableAtEveryYieldPaintsOnceAFrameAndEndsScrolledToItsEnd) {
    constexpr int kHops = 60;
    // Hops 1 to 59 are routers with addresses of their own and hop 60 is the target, enough lines
    // for both the report and the list to scroll.
    for (int ttl = 1; ttl < kHops; ++ttl)
        echo.path[ttl] = {test::router("10.0." + std::to_string(ttl) + ".1")};
    echo.path[kHops] = {test::echoFrom("10.0.0.9")};
    auto* report = child<QPlainTextEdit>("Text4");
    auto* list = child<QListWidget>("List1");
    int unseen = 0;  // hop lines of earlier probes missing from the report
    echo.duringSend = [&](int ttl) {
        const QStringList lines = report->toPlainText().split('\n');
        // When probe ttl goes out, the report must hold the lines of the ttl - 1 probes before it,
        // and the list must already hold this one. At ttl 5 that is four lines and five entries.
        unseen += (ttl - 1) - static_cast<int>(lines.filter("Hop #").size());
        if (list->count() != ttl) ++unseen;
    };
    // A scroll area's contents are painted on its viewport, so that is the widget whose paint
    // events count.
    test::EventCounter paints(QEvent::Paint, [&](QObject* o) { return o == report->viewport(); });
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    const qint64 took = clock.elapsed();
    EXPECT_EQ(unseen, 0);
    // One paint is allowed for each 16 ms frame, with two more for the frames cut at either end. A
    // trace of 100 ms may paint 100 / 16 + 2 = 8 times.
    EXPECT_LE(paints.count, took / 16 + 2);

    QApplication::processEvents();  // the paint that follows the trace at once
    EXPECT_GE(paints.count, 1);
    EXPECT_TRUE(report->toPlainText().endsWith("Trace Route Complete"));
    EXPECT_EQ(report->verticalScrollBar()->value(), report->verticalScrollBar()->maximum());
    // A bar that can't scroll has value and maximum both 0, which would make the check above pass
    // without proving a thing. The same holds for the list below.
    EXPECT_GT(report->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
}

// What the screen shows of the report once a trace has ended is what the report holds: the lines
// added after a frame had painted it are painted too, whether the report still fits or scrolls.
TEST_F(Form1Test, ReportOnTheScreenHoldsEveryLineOnceATraceEnds) {
    // A window that isn't exposed gets no paint events, and the waits for a paint further down
    // would run out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* report = child<QPlainTextEdit>("Text4");
    test::EventCounter paints(QEvent::Paint, [&](QObject* o) { return o == report->viewport(); });
    // With 4 hops the report fits its view; with 40 it has to scroll.
    for (const int hops : {4, 40}) {
        SCOPED_TRACE(hops);
        // Takes out the answers of the round before, so that the path ends at this round's own
        // target.
        echo.path.clear();
        for (int ttl = 1; ttl < hops; ++ttl)
            echo.path[ttl] = {test::router("10.0." + std::to_string(ttl) + ".1")};
        echo.path[hops] = {test::echoFrom("10.0.0.9")};
        // A frame paints the report while the second probe is out.
        echo.duringSend = [&](int ttl) {
            // Just the second probe waits for a paint. The answers after it come at once, so their
            // lines are added when the frame is already on the screen.
            if (ttl != 2) return;
            const int before = paints.count;
            // Turns the event loop until the paint arrives, for at most a second.
            EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, 1000));
        };
        child<QComboBox>("Combo1")->setCurrentText("target.test");
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
        QApplication::processEvents();

        // grabWindow() takes its area in the window's coordinates, so the viewport's corner is
        // mapped to the form first.
        const QRect area(report->viewport()->mapTo(form.get(), QPoint()),
                         report->viewport()->size());
        // This reads the pixels the window already shows. QWidget::grab() would draw the widget
        // anew and so hide a line that was never painted.
        const auto onScreen = [&] {
            return form->screen()
                ->grabWindow(form->winId(), area.x(), area.y(), area.width(), area.height())
                .toImage();
        };
        // The picture must be taken before the forced repaint. The repaint then draws all the
        // report holds, and a line that had been left out makes the two pictures differ.
        const QImage shown = onScreen();
        report->viewport()->repaint();
        EXPECT_EQ(shown, onScreen());
    }
}

// Each frame during a trace paints the report's lines added since the last frame, not the lines
// above them: what a probe's answer costs to show must not grow with the lines already shown.
TEST_F(Form1Test, FrameDuringATracePaintsTheNewLinesOnly) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    constexpr int kHops = 8;  // the report still fits
    for (int ttl = 1; ttl < kHops; ++ttl)
        echo.path[ttl] = {test::router("10.0." + std::to_string(ttl) + ".1")};
    echo.path[kHops] = {test::echoFrom("10.0.0.9")};
    auto* report = child<QPlainTextEdit>("Text4");
    struct PaintedAreas : QObject {
        QWidget* view;
        std::vector<QRect> areas;
        bool eventFilter(QObject* o, QEvent* e) override {
            // A paint event's rectangle bounds what is redrawn, so its top tells how far up the
            // report a frame reached.
            if (o == view && e->type() == QEvent::Paint)
                areas.push_back(static_cast<QPaintEvent*>(e)->rect());
            // Returning false lets the event go on to the viewport, which still has to paint.
            return false;
        }
    } painted;
    painted.view = report->viewport();
    report->viewport()->installEventFilter(&painted);
    // A frame paints the report while each probe is out, as on a network of real routers.
    std::vector<int> linesPainted;  // the report's lines at each of those frames
    echo.duringSend = [&](int) {
        // The number of paints is noted first, so the wait ends with a new one and not with one
        // from before this probe.
        const std::size_t before = painted.areas.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return painted.areas.size() > before; }, 1000));
        linesPainted.push_back(report->document()->blockCount());
    };
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    QApplication::processEvents();
    // The paint after the trace has been recorded by now, and what follows just measures.
    report->viewport()->removeEventFilter(&painted);

    // One entry for each probe, or the loop's indexes would not match the frames.
    ASSERT_EQ(linesPainted.size(), static_cast<std::size_t>(kHops));
    // After the first frame (the header and the first line), each paint starts no higher than
    // the line that was the report's last (empty) one when the frame before it painted.
    for (std::size_t i = 1; i < linesPainted.size(); ++i) {
        // Block numbers start at 0, so a report that had 4 lines at the frame before had its last
        // one as block 3. The next paint may begin at that line's top but no higher. The positions
        // measured now also hold for the earlier frames, because a report that fits has not
        // scrolled.
        const QTextBlock lastShown = report->document()->findBlockByNumber(linesPainted[i - 1] - 1);
        EXPECT_GE(painted.areas[i].top(), report->cursorRect(QTextCursor(lastShown)).top())
            << "frame " << i << " repainted older lines";
    }
}

// While a probe is out the report's newest lines are laid out, so that neither the next probe
// nor the trace's last paint waits for that.
TEST_F(Form1Test, HopLinesAreLaidOutWhileTheNextProbeIsOut) {
    constexpr int kHops = 6;
    for (int ttl = 1; ttl < kHops; ++ttl)
        echo.path[ttl] = {test::router("10.0." + std::to_string(ttl) + ".1")};
    echo.path[kHops] = {test::echoFrom("10.0.0.9")};
    auto* report = child<QPlainTextEdit>("Text4");
    std::vector<int> notLaidOut;  // probes during which an earlier hop line was not
    echo.duringSend = [&](int) {
        // A block without layout lines has not been laid out yet. Just the hop lines are looked
        // at; the heading and the empty last line don't matter here.
        for (QTextBlock b = report->document()->firstBlock(); b.isValid(); b = b.next())
            if (b.text().startsWith("Hop #") && b.layout()->lineCount() == 0)
                notLaidOut.push_back(b.blockNumber());
    };
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(notLaidOut, std::vector<int>{});
    // Without hop lines the check above would pass for nothing, so their number is checked too.
    EXPECT_EQ(report->toPlainText().count("Hop #"), kHops);
}

TEST_F(Form1Test, ReportStaysWhereTheUserScrolledDuringATraceAndFollowsAgainFromItsEnd) {
    // The user scrolls up at probe 30 and back down at probe 35, which leaves probes on both sides
    // and in between to show each state.
    constexpr int kHops = 40, kUp = 30, kBack = 35;
    for (int ttl = 1; ttl < kHops; ++ttl)
        echo.path[ttl] = {test::router("10.0." + std::to_string(ttl) + ".1")};
    echo.path[kHops] = {test::echoFrom("10.0.0.9")};
    auto* report = child<QPlainTextEdit>("Text4");
    QScrollBar* bar = report->verticalScrollBar();
    // The mouse wheel turned over the report, notches up (positive) or down.
    const auto wheel = [report](int notches) {
        // A wheel notch is 120 units of angle. The 100 notches sent below are far more than the
        // report's length, so the bar stops at its top or its end.
        const QPointF at(10, 10);
        QWheelEvent turn(at, report->viewport()->mapToGlobal(at), QPoint(),
                         QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false);
        QApplication::sendEvent(report->viewport(), &turn);
    };
    // The report scrolls when the window paints, at most once a frame.
    test::EventCounter paints(QEvent::Paint, [this](QObject* o) {
        const auto* w = qobject_cast<QWidget*>(o);
        // A paint anywhere in the window counts, since the report itself may have nothing new to
        // paint while the user reads its top.
        return w && w->window() == form.get();
    });
    std::vector<int> away;  // probes after which the report was not where the user had left it
    echo.duringSend = [&](int ttl) {
        // The user reads the report's top, and later goes back to its end.
        if (ttl == kUp) wheel(100);
        if (ttl == kBack) wheel(-100);
        // A probe to a real router waits long enough for the window to paint meanwhile.
        const int before = paints.count;
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > before; }, 1000)) << ttl;
        // For probes 30 to 34 the bar must stay at 0, even though lines are being added below.
        // Before and after that it must be at its maximum, which grows with the report.
        const bool up = ttl >= kUp && ttl < kBack;
        if (bar->value() != (up ? 0 : bar->maximum())) away.push_back(ttl);
    };
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(away, std::vector<int>{});
    // Shows that the report could scroll at all; otherwise 0 would be both its top and its end.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(Form1Test, StopAndClosingEndARunningTrace) {
    using Action = std::function<void()>;
    // Both ways of ending go through the same checks, first the Stop button and then closing the
    // window, in the map's key order.
    const std::map<std::string, Action> enders = {
        {"Stop", [&] { QTest::mouseClick(child<QPushButton>("cmdStop"), Qt::LeftButton); }},
        {"close", [&] { form->close(); }},
    };
    for (const auto& [what, ender] : enders) {
        const Action& end = ender;
        // The trace is ended from inside its third probe, while the window is still waiting for
        // the answer.
        echo.duringSend = [&](int ttl) {
            if (ttl == 3) end();
        };
        echo.path = {{1, {test::router("10.0.0.1")}}, {2, {test::router("10.0.0.1")}}};
        // Closing hides the form but doesn't destroy it, as the fixture owns it. A round must
        // start with the window shown.
        form->show();
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
        EXPECT_EQ(log.back(), "echo close") << what;
        EXPECT_FALSE(child<QPlainTextEdit>("Text4")->toPlainText().contains("Complete")) << what;
        // Three entries mean that the probe under way was the last one sent.
        EXPECT_EQ(child<QListWidget>("List1")->count(), 3) << what;
        EXPECT_TRUE(child<QPushButton>("Command1")->isEnabled()) << what;
    }
}

// A name whose DNS server never answers: while its lookup waits the window takes input and
// paints it, and Stop or closing the window ends the wait at once.
TEST_F(Form1Test, UnansweredNameKeepsTheWindowLiveAndStopEndsTheWait) {
    using Action = std::function<void()>;
    const std::map<std::string, Action> enders = {
        {"Stop", [&] { QTest::mouseClick(child<QPushButton>("cmdStop"), Qt::LeftButton); }},
        {"close", [&] { form->close(); }},
    };
    // Far longer than the limit checked below, so a round can pass just if its ender cuts the wait
    // short.
    resolver.unanswered = std::chrono::minutes(1);
    for (const auto& [what, ender] : enders) {
        form->show();
        resolver.asked.clear();
        child<QComboBox>("Combo1")->setCurrentText("never.test");
        auto* typedInto = child<QLineEdit>("Text3");
        test::EventCounter paints(QEvent::Paint, [&](QObject* o) { return o == typedInto; });
        // Stays -1 if the second timer never fires, which would mean that the event loop stood
        // still during the lookup.
        int paintedDuringWait = -1;
        // The timers are set before the click and fire inside it, as the window turns its event
        // loop while it waits. At 50 ms a key is typed, and at 150 ms its paint must have happened
        // and the wait is ended.
        QTimer::singleShot(50, [&] {
            // Paints from before the key press don't count.
            paints.count = 0;
            QTest::keyClick(typedInto, Qt::Key_7);
        });
        QTimer::singleShot(150, [&] {
            paintedDuringWait = paints.count;
            ender();
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

        EXPECT_LT(clock.elapsed(), 10000) << what;
        EXPECT_GE(paintedDuringWait, 1) << what;
        // The field starts as "32" and the typed 7 lands at its end.
        EXPECT_EQ(typedInto->text(), "327") << what;
        EXPECT_EQ(resolver.asked, std::vector<std::string>{"never.test"}) << what;
        EXPECT_EQ(log, test::Log{}) << what << ": the echo service is not opened";
        EXPECT_TRUE(messages.messages.empty()) << what;
        EXPECT_TRUE(child<QPushButton>("Command1")->isEnabled()) << what;
        // Puts back the starting text, or the second round would end with "3277".
        typedInto->setText("32");
    }
}

TEST_F(Form1Test, ExitEndsTheProgramAtOnceInTheMiddleOfATrace) {
    int probes = 0;
    // No trace may go on after Exit, so the probes are counted: the one that triggers it is the
    // second, and a third would show in the count.
    echo.duringSend = [&](int ttl) {
        ++probes;
        if (ttl == 2) action("mnuFileExit")->trigger();
    };
    echo.path = {{1, {test::router("10.0.0.1")}}};
    // The click has to come from inside exec(), because ending the application has an effect just
    // on an event loop that is running.
    QTimer::singleShot(0,
                       [&] { QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton); });
    // The exit code tells the two endings apart: 0 from the menu command, 1 from this timer.
    QTimer::singleShot(5000, [] { QApplication::exit(1); });  // the program failed to end

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(log.back(), "echo close");
    // The form is still there to be asked, since the fixture owns it; it must have been hidden.
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(child<QPlainTextEdit>("Text4")->toPlainText().contains("Complete"));
}

TEST_F(Form1Test, ProgramRunsUntilTheMainWindowAndEveryToolWindowAreClosed) {
    action("mnuHelpAboutTraceRoute")->trigger();
    action("mnuFileMXQuery")->trigger();
    QList<QWidget*> tools;
    // Menus are top-level widgets too, but hidden ones, so the visibility check leaves just the
    // two tool windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != form.get()) tools.append(w);
    ASSERT_EQ(tools.size(), 2);

    // Each window is closed in its own turn of the event loop; the program must outlive all
    // but the last.
    std::vector<QWidget*> closing{form.get(), tools[0], tools[1]};
    std::size_t closed = 0;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        // Each pointer is used once and then passed over, as a tool window may be destroyed after
        // it is closed.
        if (closed < closing.size()) closing[closed++]->close();
    });
    step.start(10);
    QTimer::singleShot(3000, [] { QApplication::exit(1); });  // it never ended

    EXPECT_EQ(QApplication::exec(), 0);
    // If the program had ended too early, the timer would have stopped with fewer than three
    // windows closed.
    EXPECT_EQ(closed, closing.size());
}

}  // namespace

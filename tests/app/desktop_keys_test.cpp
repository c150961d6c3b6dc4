// The desktop's keys in every window the main window's menus open, as QTest key events: each
// window's tab order, Return on a focused button, Enter in the address box, Escape and Ctrl+W.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusFrame>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/app/form1_fixture.h"

namespace {

class DesktopKeysTest : public test::Form1Fixture {
  protected:
    void SetUp() override {
        Form1Fixture::SetUp();
        echo.path = {{1, {test::router("10.0.0.1")}}, {2, {test::echoFrom("10.0.0.9")}}};
        child<QComboBox>("Combo1")->setCurrentText("target.test");
    }
    // The window a case runs in: a tool window opened by its command, or the main window.
    QWidget* open(const char* command, const char* window) {
        if (!command) {
            QApplication::setActiveWindow(form.get());
            return form.get();
        }
        return openTool(command, window);
    }
    int traces() const {
        return static_cast<int>(std::count(log.begin(), log.end(), std::string("echo close")));
    }
    int tracesBefore = 0;  // before the key of a case
    static void press(QWidget* target, QKeyCombination key) {
        Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
        if (key.key() == Qt::Key_Enter) modifiers |= Qt::KeypadModifier;
        QTest::keyClick(target, key.key(), modifiers);
    }
};

TEST_F(DesktopKeysTest, TabVisitsEachWindowsControlsInItsOrderAndComesBackToTheFirst) {
    struct Order {
        const char* command;
        const char* window;
        std::vector<const char*> controls;
    };
    // Disabled controls are passed over (Stop while no trace runs), the read-only time field not.
    const Order orders[] = {
        {nullptr, "Form1", {"Combo1", "Text1", "Text2", "Text3", "Text4", "Command1", "List1"}},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", {"OKButton", "Text1", "cmdClose"}},
        {"mnuFileConnectionStatus",
         "connectionStatus",
         {"Text1", "Text2", "Text3", "Text4", "Text5", "Command1", "Text6"}},
        {"mnuFileMXQuery", "frmMXQuery", {"lstMXInfo", "txtDomain", "cmdClose"}},
        {"mnuFileGetTime", "frmRemoteTime", {"txtSystem", "txtTime", "cmdGet", "cmdClose"}},
        {"mnuFileLoggedInUsers",
         "frmShowAllLoggedIn",
         {"txtServerName", "lstUsers", "cmdGetUsers", "cmdClose"}},
        {"mnuFileValidateUser", "frmFindUser", {"Text1", "Command1", "cmdClose"}},
    };
    for (const Order& order : orders) {
        QWidget* window = open(order.command, order.window);
        ASSERT_NE(window, nullptr) << order.window;
        window->findChild<QWidget*>(order.controls.front())->setFocus(Qt::OtherFocusReason);
        std::vector<std::string> visited;
        for (std::size_t i = 0; i < order.controls.size(); ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            visited.push_back(window->focusWidget()->objectName().toStdString());
        }
        std::vector<std::string> expected(order.controls.begin() + 1, order.controls.end());
        expected.push_back(order.controls.front());
        EXPECT_EQ(visited, expected) << order.window;
        if (window != form.get()) delete window;
    }
}

TEST_F(DesktopKeysTest, KeysDoWhatTheirControlsDo) {
    using Check = std::function<bool(QWidget * window)>;
    const Check closed = [](QWidget* window) { return !window->isVisible(); };
    const Check stillOpen = [](QWidget* window) { return window->isVisible(); };
    struct Case {
        const char* command;  // opens the window; none for the main window
        const char* window;
        const char* focus;
        QKeyCombination key;
        const char* effect;
        Check happened;
    };
    const Case cases[] = {
        {nullptr, "Form1", "Combo1", Qt::Key_Return, "a trace",
         [&](QWidget*) {
             return traces() == tracesBefore + 1 && child<QLineEdit>("Text1")->text() == "10.0.0.9";
         }},
        {nullptr, "Form1", "Combo1", Qt::Key_Enter, "a trace",
         [&](QWidget*) { return traces() == tracesBefore + 1; }},
        {nullptr, "Form1", "Command1", Qt::Key_Return, "a trace",
         [&](QWidget*) { return traces() == tracesBefore + 1; }},
        {nullptr, "Form1", "Text1", Qt::Key_Return, "no trace",
         [&](QWidget*) { return traces() == tracesBefore; }},
        // With a modifier Return is another key, which the button does not take.
        {nullptr, "Form1", "Command1", Qt::CTRL | Qt::Key_Return, "no trace",
         [&](QWidget*) { return traces() == tracesBefore; }},
        {nullptr, "Form1", "Combo1", Qt::Key_Escape, "the main window stays", stillOpen},
        {nullptr, "Form1", "Text4", Qt::CTRL | Qt::Key_W, "the main window stays", stillOpen},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "OKButton", Qt::Key_Return, "nothing",
         stillOpen},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "cmdClose", Qt::Key_Return, "closes", closed},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "Text1", Qt::Key_Escape, "closes", closed},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "Text1", Qt::CTRL | Qt::Key_W, "closes",
         closed},
        {"mnuFileConnectionStatus", "connectionStatus", "Command1", Qt::Key_Enter,
         "fills the fields",
         [](QWidget* w) { return w->findChild<QLineEdit*>("Text4")->text() == "False"; }},
        {"mnuFileConnectionStatus", "connectionStatus", "Text6", Qt::Key_Escape, "closes", closed},
        {"mnuFileConnectionStatus", "connectionStatus", "Text1", Qt::CTRL | Qt::Key_W, "closes",
         closed},
        {"mnuFileMXQuery", "frmMXQuery", "cmdClose", Qt::Key_Return, "closes", closed},
        {"mnuFileMXQuery", "frmMXQuery", "cmdClose", Qt::ALT | Qt::Key_Return, "stays open",
         stillOpen},
        {"mnuFileMXQuery", "frmMXQuery", "lstMXInfo", Qt::Key_Escape, "closes", closed},
        {"mnuFileMXQuery", "frmMXQuery", "txtDomain", Qt::CTRL | Qt::Key_W, "closes", closed},
        {"mnuFileGetTime", "frmRemoteTime", "cmdGet", Qt::Key_Return, "a time lookup",
         [&](QWidget*) { return time.serverNames.size() == 1; }},
        {"mnuFileGetTime", "frmRemoteTime", "cmdClose", Qt::Key_Return, "closes", closed},
        {"mnuFileGetTime", "frmRemoteTime", "txtSystem", Qt::Key_Escape, "closes", closed},
        {"mnuFileGetTime", "frmRemoteTime", "cmdGet", Qt::CTRL | Qt::Key_W, "closes", closed},
        {"mnuFileLoggedInUsers", "frmShowAllLoggedIn", "cmdGetUsers", Qt::Key_Return,
         "an enumeration", [&](QWidget*) { return users.calls.size() == 1; }},
        {"mnuFileLoggedInUsers", "frmShowAllLoggedIn", "lstUsers", Qt::Key_Escape, "closes",
         closed},
        {"mnuFileLoggedInUsers", "frmShowAllLoggedIn", "txtServerName", Qt::CTRL | Qt::Key_W,
         "closes", closed},
        {"mnuFileValidateUser", "frmFindUser", "Command1", Qt::Key_Return, "a validation",
         [](QWidget* w) { return w->findChild<QLabel*>("Label1")->text() == "User not found."; }},
        {"mnuFileValidateUser", "frmFindUser", "cmdClose", Qt::Key_Enter, "closes", closed},
        {"mnuFileValidateUser", "frmFindUser", "Text1", Qt::Key_Escape, "closes", closed},
        {"mnuFileValidateUser", "frmFindUser", "Text1", Qt::CTRL | Qt::Key_W, "closes", closed},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.window) + "." + c.focus + ", " +
                                 QKeySequence(c.key).toString().toStdString() + ": " + c.effect;
        QPointer<QWidget> window = open(c.command, c.window);
        ASSERT_NE(window, nullptr) << what;
        auto* focus = window->findChild<QWidget*>(c.focus);
        ASSERT_NE(focus, nullptr) << what;
        focus->setFocus(Qt::OtherFocusReason);
        tracesBefore = traces();
        press(focus, c.key);
        EXPECT_TRUE(c.happened(window)) << what;
        if (window != form.get()) delete window.data();
    }
}

TEST_F(DesktopKeysTest, KeysDuringATrace) {
    struct Case {
        const char* focus;
        Qt::Key key;
        const char* effect;
        const char* ending;      // the report's last line
        const char* focusAfter;  // where the focus is once the trace has ended
    };
    const char* const complete = "Trace Route Complete";
    const char* const stopped = "Trace stopped.";
    const Case cases[] = {
        {"Combo1", Qt::Key_Return, "no second trace", complete, "Combo1"},
        {"Command1", Qt::Key_Return, "nothing: the button is disabled", complete, "Command1"},
        {"cmdStop", Qt::Key_Return, "stops the trace", stopped, "Command1"},
        {"Combo1", Qt::Key_Escape, "stops the trace", stopped, "Combo1"},
        {"List1", Qt::Key_Escape, "stops the trace", stopped, "List1"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.focus) + ": " + c.effect;
        const int before = traces();
        echo.duringSend = [&](int ttl) {
            if (ttl != 1) return;
            auto* focus = child<QWidget>(c.focus);
            focus->setFocus(Qt::OtherFocusReason);
            press(focus, c.key);
        };
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
        EXPECT_EQ(traces(), before + 1) << what;
        EXPECT_EQ(child<QPlainTextEdit>("Text4")->toPlainText().split('\n').last().toStdString(),
                  c.ending)
            << what;
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(c.focusAfter)) << what;
    }
}

// Alt with a letter that no access key takes types nothing into the field with the focus, in
// every window; the letter alone still types.
TEST_F(DesktopKeysTest, AltWithALetterThatIsNoAccessKeyTypesNothing) {
    struct Case {
        const char* command;  // opens the window; none for the main window
        const char* window;
        const char* focus;
        QKeyCombination key;
        const char* typed;  // what the field gains
    };
    const Case cases[] = {
        {nullptr, "Form1", "Combo1", Qt::ALT | Qt::Key_T, ""},
        {nullptr, "Form1", "Combo1", Qt::Key_T, "t"},
        // Stop's access key, while Stop is disabled.
        {nullptr, "Form1", "Text4", Qt::ALT | Qt::Key_S, ""},
        {nullptr, "Form1", "Text1", Qt::ALT | Qt::SHIFT | Qt::Key_X, ""},
        {nullptr, "Form1", "Text3", Qt::ALT | Qt::Key_4, ""},
        // The main window's menus are no access keys here.
        {"mnuFileMXQuery", "frmMXQuery", "txtDomain", Qt::ALT | Qt::Key_F, ""},
        {"mnuFileGetTime", "frmRemoteTime", "txtSystem", Qt::ALT | Qt::Key_G, ""},
        {"mnuFileLoggedInUsers", "frmShowAllLoggedIn", "txtServerName", Qt::ALT | Qt::Key_U, ""},
        {"mnuFileValidateUser", "frmFindUser", "Text1", Qt::ALT | Qt::Key_V, ""},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "Text1", Qt::ALT | Qt::Key_O, ""},
        {"mnuFileConnectionStatus", "connectionStatus", "Text6", Qt::ALT | Qt::Key_R, ""},
    };
    const auto textOf = [](QWidget* field) {
        if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentText();
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.window) + "." + c.focus + ", " +
                                 QKeySequence(c.key).toString().toStdString();
        QPointer<QWidget> window = open(c.command, c.window);
        ASSERT_NE(window, nullptr) << what;
        auto* field = window->findChild<QWidget*>(c.focus);
        ASSERT_NE(field, nullptr) << what;
        field->setFocus(Qt::OtherFocusReason);
        const QString before = textOf(field);
        press(field, c.key);
        EXPECT_EQ(textOf(field).toStdString(), (before + c.typed).toStdString()) << what;
        EXPECT_TRUE(window->isVisible()) << what;
        if (window != form.get()) delete window.data();
    }
}

// The access keys still act: the main window's menus open, Alt+S stops a trace, and "C&lose"
// closes its window.
TEST_F(DesktopKeysTest, AccessKeysStillAct) {
    auto* file = child<QMenu>("MnuFile");
    QTest::keyClick(child<QWidget>("Combo1"), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 1000));
    file->close();
    QApplication::setActiveWindow(form.get());

    echo.duringSend = [&](int ttl) {
        if (ttl != 1) return;
        auto* report = child<QWidget>("Text4");
        report->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(report, Qt::Key_S, Qt::AltModifier);
        // A button pressed by its access key is released a moment later.
        QSignalSpy stop(child<QPushButton>("cmdStop"), &QPushButton::clicked);
        EXPECT_TRUE(stop.wait(1000));
    };
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(child<QPlainTextEdit>("Text4")->toPlainText().endsWith("Trace stopped."));
    EXPECT_EQ(form->focusWidget(), child<QWidget>("Text4"));

    QPointer<QWidget> mx = openTool("mnuFileMXQuery", "frmMXQuery");
    ASSERT_NE(mx, nullptr);
    QTest::keyClick(mx->findChild<QWidget*>("txtDomain"), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mx || !mx->isVisible(); }, 1000));
}

// The report and the lists show where the focus is, as fields do: a frame stands around the
// one with the focus, in every window, and around nothing once the focus is elsewhere.
TEST_F(DesktopKeysTest, TheFocusedReportOrListStandsInAFrame) {
    QWidget* about = openTool("mnuHelpAboutTraceRoute", "AboutTraceRoute");
    ASSERT_NE(about, nullptr);
    const auto frameAround = [] {
        QWidget* around = nullptr;
        for (QFocusFrame* f : qApp->findChildren<QFocusFrame*>())
            if (f->isVisible()) around = f->widget();
        for (QWidget* w : QApplication::topLevelWidgets())
            for (QFocusFrame* f : w->findChildren<QFocusFrame*>())
                if (f->isVisible()) around = f->widget();
        return around;
    };
    struct Case {
        QWidget* window;
        const char* focus;
        bool framed;
    };
    const Case cases[] = {
        {form.get(), "Text4", true},     {form.get(), "Combo1", false}, {form.get(), "List1", true},
        {form.get(), "Command1", false}, {about, "Text1", true},        {about, "cmdClose", false},
    };
    for (const Case& c : cases) {
        const std::string what = c.window->objectName().toStdString() + "." + c.focus;
        QApplication::setActiveWindow(c.window);
        auto* focus = c.window->findChild<QWidget*>(c.focus);
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus) << what;
        EXPECT_EQ(frameAround(), c.framed ? focus : nullptr) << what;
    }
    // The frame is drawn just outside the control, in the selection's colour.
    QApplication::setActiveWindow(form.get());
    auto* report = child<QWidget>("Text4");
    report->setFocus(Qt::TabFocusReason);
    const QImage shown = form->grab().toImage();
    const QPoint corner = report->mapTo(form.get(), QPoint(-1, -1));
    EXPECT_EQ(shown.pixelColor(corner), report->palette().color(QPalette::Highlight));
}

// Ctrl+Q ends the program as File > Exit does, from the main window, during a trace and from a
// tool window, whatever control has the focus.
TEST_F(DesktopKeysTest, CtrlQEndsTheProgramFromEveryWindow) {
    struct Case {
        const char* command;  // opens the window the key is pressed in; none for the main one
        const char* window;
        const char* focus;
        bool duringATrace;
    };
    const Case cases[] = {
        {nullptr, "Form1", "Combo1", false},
        {nullptr, "Form1", "Text4", true},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "Text1", false},
        {"mnuFileMXQuery", "frmMXQuery", "txtDomain", false},
        {"mnuFileGetTime", "frmRemoteTime", "txtSystem", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.window) + "." + c.focus;
        openMainWindow();
        QWidget* window = open(c.command, c.window);
        ASSERT_NE(window, nullptr) << what;
        auto* focus = window->findChild<QWidget*>(c.focus);
        const auto quit = [focus] {
            focus->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
        };
        echo.duringSend = [&](int ttl) {
            if (ttl == 1 && c.duringATrace) quit();
        };
        QTimer::singleShot(0, [&] {
            if (c.duringATrace)
                QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
            else
                quit();
        });
        QTimer::singleShot(5000, [] { QApplication::exit(1); });  // the program did not end
        EXPECT_EQ(QApplication::exec(), 0) << what;
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << what << ": " << w->objectName().toStdString();
    }
}

// F1 shows the manual page in a window of its own, from any window, once however often it is
// pressed; the window closes as tool windows do.
TEST_F(DesktopKeysTest, F1ShowsTheManualInAWindowOfItsOwn) {
    const auto manual = [] {
        std::vector<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "manualWindow" && w->isVisible()) found.push_back(w);
        return found;
    };
    QWidget* about = openTool("mnuHelpAboutTraceRoute", "AboutTraceRoute");
    ASSERT_NE(about, nullptr);
    for (QWidget* from : {static_cast<QWidget*>(child<QWidget>("Combo1")),
                          about->findChild<QWidget*>("cmdClose")}) {
        QApplication::setActiveWindow(from->window());
        QTest::keyClick(from, Qt::Key_F1);
    }
    ASSERT_EQ(manual().size(), 1u);
    QWidget* window = manual().front();
    const QString text = window->findChild<QPlainTextEdit*>("manualText")->toPlainText();
    EXPECT_TRUE(text.startsWith("OSTRELLE(1)")) << text.left(80).toStdString();
    for (const char* part : {"DESCRIPTION", "KEYS", "Ctrl+Q"})
        EXPECT_TRUE(text.contains(part)) << part;
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        // The window closed last time is gone, as the event loop would have deleted it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(child<QWidget>("Combo1"), Qt::Key_F1);
        ASSERT_EQ(manual().size(), 1u);
        QApplication::setActiveWindow(manual().front());
        press(manual().front()->findChild<QWidget*>("manualText"), key);
        EXPECT_TRUE(manual().empty()) << QKeySequence(key).toString().toStdString();
    }
}

// Disabling Trace Route while it has the focus moves the focus to Stop; Stop, left there or
// pressed, hands it back to Trace Route for the next Return, and the focus visits no other control
// on its way. A focus the user moves elsewhere stays there.
TEST_F(DesktopKeysTest, TheFocusStaysWhereTheUserPutItOrComesBackToTraceRoute) {
    struct Case {
        const char* during;  // the control focused, and pressed Return on, at the first probe
        std::vector<std::string> visits;  // the controls the focus moves to from the first press
    };
    const Case cases[] = {
        {nullptr, {"cmdStop", "Command1"}},
        {"cmdStop", {"cmdStop", "Command1"}},
        {"Text4", {"cmdStop", "Text4"}},
        {"List1", {"cmdStop", "List1"}},
    };
    for (const Case& c : cases) {
        const std::string what = c.during ? c.during : "nothing";
        echo.duringSend = [&](int ttl) {
            if (ttl != 1 || !c.during) return;
            auto* focus = child<QWidget>(c.during);
            focus->setFocus(Qt::OtherFocusReason);
            if (std::string(c.during) == "cmdStop") press(focus, Qt::Key_Return);
        };
        auto* button = child<QPushButton>("Command1");
        button->setFocus(Qt::OtherFocusReason);
        std::vector<std::string> visits;
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                visits.push_back(now ? now->objectName().toStdString() : "nothing");
            });
        press(button, Qt::Key_Return);
        QObject::disconnect(watch);
        EXPECT_EQ(visits, c.visits) << what;
        const int before = traces();
        echo.duringSend = nullptr;
        press(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(traces(), before + (c.visits.back() == "Command1" ? 1 : 0)) << what;
    }
}

}  // namespace

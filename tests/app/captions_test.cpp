// Every window the main window's menus open, in the design font: each caption fits inside its
// control and is not covered by a control stacked over it; the DNS listing's columns fit too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <optional>

#include "accounts/local_sources.h"
#include "app/form1.h"
#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "dns/frm_mx_query.h"
#include "tests/net/late_dns_server.h"
#include "tests/support/fake_connected_state.h"
#include "tests/support/fake_name_lookups.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scripted_echo_sender.h"
#include "trace/probe_echo_service.h"
#include "ui/event_loop_waiter.h"
#include "ui/message_box.h"
#include "ui/tab_stops.h"

namespace {

using namespace std::chrono_literals;

std::string describe(const QWidget* w, const QRect& r) {
    return w->window()->objectName().toStdString() + "." + w->objectName().toStdString() + " (" +
           std::to_string(r.width()) + " x " + std::to_string(r.height()) + " px)";
}

// Where the caption of a label, button, check box or frame is drawn and the box it must stay
// in, both in the widget's own coordinates; nothing for other widgets.
std::optional<std::pair<QRect, QRect>> captionAndBox(QWidget* w) {
    const QFontMetrics metrics(w->font());
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) return std::nullopt;
        const int m = label->margin();
        const QRect box = label->contentsRect().adjusted(m, m, -m, -m);
        // A caption with an access key for its buddy draws no "&".
        const QSize text = metrics.size(label->buddy() ? Qt::TextShowMnemonic : 0, label->text());
        return std::pair{QStyle::alignedRect(w->layoutDirection(), label->alignment(), text, box),
                         box};
    }
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        if (button->text().isEmpty()) return std::nullopt;
        const bool check = qobject_cast<QCheckBox*>(w);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect box = style->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
        const Qt::Alignment alignment = check ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        return std::pair{QStyle::alignedRect(w->layoutDirection(), alignment, text, box), box};
    }
    if (auto* frame = qobject_cast<QGroupBox*>(w)) {
        if (frame->title().isEmpty()) return std::nullopt;
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.textAlignment = frame->alignment();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        return std::pair{
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame),
            frame->rect()};
    }
    return std::nullopt;
}

// What is wrong with w's caption, if anything.
std::optional<std::string> captionProblem(QWidget* w) {
    const auto found = captionAndBox(w);
    if (!found) return std::nullopt;
    const auto& [caption, box] = *found;
    if (!box.contains(caption))
        return "caption " + describe(w, caption) + " does not fit its box of " +
               std::to_string(box.width()) + " x " + std::to_string(box.height()) + " px";
    // A control made later, or raised, covers the part of the caption under it.
    const QWidget* parent = w->parentWidget();
    const QRect drawn = caption.translated(w->pos());
    const QObjectList& stack = parent->children();
    for (qsizetype i = stack.indexOf(w) + 1; i < stack.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(stack[i]);
        if (above && !above->isWindow() && above->isVisibleTo(parent) &&
            above->geometry().intersects(drawn))
            return "caption " + describe(w, caption) + " runs under " +
                   above->objectName().toStdString();
    }
    return std::nullopt;
}

// Every command of the menus but Exit: the tool windows open, the message box is recorded.
void runEveryMenuCommand(QMenuBar* bar) {
    const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && a->objectName() != "mnuFileExit")
                a->trigger();
        }
    };
    for (QAction* a : bar->actions())
        if (a->menu()) walk(a->menu());
}

class CaptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::qtApp();
        ui::setMessageSink(&messages);
        form = std::make_unique<Form1>(AppServices{sockets, resolver, echo, lookup.context(),
                                                   connectedState, accountSources.services(),
                                                   hopNames, monitorEcho, hopNames});
        form->show();
    }
    void TearDown() override {
        for (QWidget* w : toolWindows()) delete w;
        form.reset();
        ui::setMessageSink(nullptr);
    }

    // The windows on screen, the main window first; popups belong to their controls.
    std::vector<QWidget*> openWindows() const {
        std::vector<QWidget*> windows{form.get()};
        for (QWidget* w : toolWindows())
            if (w->isVisible()) windows.push_back(w);
        return windows;
    }
    std::vector<QWidget*> toolWindows() const {
        std::vector<QWidget*> tools;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get() && !w->parentWidget()) tools.push_back(w);
        return tools;
    }

    testnet::LateDnsLookup lookup{0ms, 5000ms};
    core::NullSocketLibrary sockets;
    core::SystemHostResolver resolver;
    ui::EventLoopWaiter waiter;
    trace::ProbeEchoService echo{{"ostrelle-probe"}, waiter};
    test::FakeConnectedState connectedState;
    accounts::LocalSources accountSources;
    test::FakeNameLookups hopNames;
    test::ScriptedEchoSender monitorEcho;
    test::MessageRecorder messages;
    std::unique_ptr<Form1> form;
};

TEST_F(CaptionsTest, WindowsUseTheDesignFont) {
    ASSERT_TRUE(QFontDatabase::hasFamily("Liberation Sans")) << "fonts-liberation2 is missing";
    runEveryMenuCommand(form->menuBar());
    for (QWidget* w : openWindows()) {
        EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "Liberation Sans")
            << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSize(), 8) << w->objectName().toStdString();
    }
}

TEST_F(CaptionsTest, EveryCaptionFitsItsBox) {
    runEveryMenuCommand(form->menuBar());
    QApplication::processEvents();
    std::vector<std::string> windows, problems;
    for (QWidget* window : openWindows()) {
        windows.push_back(window->objectName().toStdString());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // The designed controls carry their names; Qt's inner parts do not.
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") ||
                !w->isVisibleTo(window))
                continue;
            if (auto problem = captionProblem(w)) problems.push_back(*problem);
        }
    }
    EXPECT_GE(windows.size(), 3u);  // the main window, the DNS window, About
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(CaptionsTest, DnsListingShowsALongExchangersPreferenceWithoutScrolling) {
    // The server names its exchanger "mx." and the domain asked: 20 characters in all.
    const QString domain = QStringLiteral("abcdefghijklmnopq");
    auto* window = new frmMXQuery(lookup.context());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->txtDomain->setText(domain);
    QTest::keyClick(window->txtDomain, Qt::Key_Return);
    QListWidget* list = window->lstMXInfo;
    const QString line = "\tMail Server 1\t- mx." + domain + "\t Pref - 10";
    ASSERT_EQ(list->count(), 10);
    ASSERT_EQ(list->item(9)->text(), line);
    QApplication::processEvents();

    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    // The exchanger ends before the preference's stop, which leaves room for the preference.
    const QFontMetricsF metrics(list->font());
    const QList<qreal> stops = ui::dialogUnitTabStops(list->font(), {15, 64, 190});
    EXPECT_LT(stops[1] + metrics.horizontalAdvance("- mx." + domain), stops[2]);
    EXPECT_LT(stops[2] + metrics.horizontalAdvance(" Pref - 10"), list->viewport()->width());
}

}  // namespace

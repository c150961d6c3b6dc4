// The main window on test doubles of every service, and the windows its menus open.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <memory>
#include <vector>

#include "app/form1.h"
#include "app/preset_hosts.h"
#include "tests/app/app_doubles.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "ui/message_box.h"

namespace test {

class Form1Fixture : public ::testing::Test, protected AppDoubles {
  protected:
    void SetUp() override {
        qtApp();
        ui::setMessageSink(&messages);
        for (const char* host : {"target.test", app::kPresetHosts[1]})
            resolver.hosts[host] = "10.0.0.9";
        // Every test starts as the program's first start does.
        QSettings().clear();
        openMainWindow();
    }
    // A main window on the fixture's services, as the program's start makes it.
    void openMainWindow() {
        form = std::make_unique<Form1>(services());
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    void TearDown() override {
        // Chosen before any goes: a window's menus are windows too, and go with it.
        std::vector<QPointer<QWidget>> tools;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get() && !w->parentWidget()) tools.emplace_back(w);
        for (const QPointer<QWidget>& w : tools) delete w.data();
        form.reset();
        ui::setMessageSink(nullptr);
    }
    template <class W>
    W* child(const char* name) {
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAction* action(const char* name) { return child<QAction>(name); }

    // Opens a tool window with its menu command and makes it the active one.
    QWidget* openTool(const char* command, const char* window) {
        action(command)->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(window) && w->isVisible()) {
                QApplication::setActiveWindow(w);
                return w;
            }
        ADD_FAILURE() << command << " opened no " << window;
        return nullptr;
    }

    MessageRecorder messages;
    std::unique_ptr<Form1> form;
};

// Every command of the main window's menus that opens a tool window, with the window it opens.
struct ToolCommand {
    const char* command;
    const char* window;
};
inline const std::vector<ToolCommand> kToolCommands = {
    {"mnuHelpAboutTraceRoute", "AboutTraceRoute"},
    {"mnuFileMXQuery", "frmMXQuery"},
    {"mnuFileConnectionStatus", "connectionStatus"},
    {"mnuFileValidateUser", "frmFindUser"},
    {"mnuFileGetTime", "frmRemoteTime"},
    {"mnuFileLoggedInUsers", "frmShowAllLoggedIn"},
    {"mnuViewRouteMonitor", "frmRouteMonitor"},
};

}  // namespace test

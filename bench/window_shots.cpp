// Takes one screenshot of every window on a real display (Xvfb with a window manager, say):
// the main window after a route trace to HOST, then each window its menus open, used as a user
// would: a lookup of DOMAIN, the connection state, this computer's time and accounts, a check
// of the account ACCOUNT, and half a minute of the route monitor's rounds to HOST.
//   window_shots --out DIR [--resolv-conf FILE] [--port N] HOST DOMAIN ACCOUNT
// The lookup asks the DNS servers of FILE on port N; message boxes go to standard error
// instead of waiting for a click.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/form1.h"
#include "app/system_services.h"
#include "bench/printed_messages.h"
#include "ui/icons.h"
#include "ui/message_box.h"

namespace {

// Lets the window manager frame and place the window, and the window paint itself.
void settle(QWidget* window) {
    window->raise();
    window->activateWindow();
    (void)QTest::qWaitForWindowExposed(window);
    QTest::qWait(500);
}

// The window with its frame, as the screen shows it.
bool shoot(QWidget* window, const QDir& out, const char* name) {
    settle(window);
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (shot.isNull() || !shot.save(file, "PNG", 0)) {
        std::fprintf(stderr, "window_shots: could not write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The window a menu command loads, found by the command's and the window's names.
QWidget* openFromMenu(const Form1& form, const char* command, const char* window) {
    auto* action = form.findChild<QAction*>(QString::fromLatin1(command));
    if (!action) return nullptr;
    action->trigger();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(window) && w->isVisible()) return w;
    return nullptr;
}

template <class W>
W* child(QWidget* window, const char* name) {
    return window->findChild<W*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string resolvConfPath = "/etc/resolv.conf";
    dns::MxQueryOptions lookup;
    QString outDir;
    int arg = 1;
    // Options come in pairs before the host, the domain and the account.
    for (; arg + 4 < argc; arg += 2) {
        if (std::strcmp(argv[arg], "--out") == 0)
            outDir = QString::fromLocal8Bit(argv[arg + 1]);
        else if (std::strcmp(argv[arg], "--resolv-conf") == 0)
            resolvConfPath = argv[arg + 1];
        else if (std::strcmp(argv[arg], "--port") == 0)
            lookup.port = static_cast<std::uint16_t>(std::atoi(argv[arg + 1]));
        else
            break;
    }
    if (arg + 3 != argc || outDir.isEmpty()) {
        std::fprintf(stderr,
                     "usage: window_shots --out DIR [--resolv-conf FILE] [--port N] HOST DOMAIN "
                     "ACCOUNT\n");
        return 2;
    }
    const QString host = QString::fromLocal8Bit(argv[arg]);
    const QString domain = QString::fromLocal8Bit(argv[arg + 1]);
    const QString account = QString::fromLocal8Bit(argv[arg + 2]);

    QApplication app(argc, argv);
    QApplication::setWindowIcon(ui::programIcon());
    bench::PrintedMessages messages;
    ui::setMessageSink(&messages);
    const QDir out(outDir);

    SystemServices system({{OSTRELLE_PROBE_PATH}, resolvConfPath, lookup});
    Form1 form(system.services());
    form.move(24, 24);
    form.show();
    settle(&form);

    child<QComboBox>(&form, "Combo1")->setCurrentText(host);
    QTest::mouseClick(child<QPushButton>(&form, "Command1"), Qt::LeftButton);
    bool ok = shoot(&form, out, "main_window");

    // Each tool window, opened from its menu and used as a user would before looking at it.
    struct Shot {
        const char* command;
        const char* window;
        const char* file;
        std::function<void(QWidget*)> use;
    };
    const auto press = [](const char* button) {
        return [button](QWidget* w) {
            QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        };
    };
    const Shot shots[] = {
        {"mnuFileMXQuery", "frmMXQuery", "dns_and_mail_server_info",
         [&](QWidget* w) {
             auto* txtDomain = child<QLineEdit>(w, "txtDomain");
             txtDomain->setText(domain);
             QTest::keyClick(txtDomain, Qt::Key_Return);
         }},
        {"mnuFileConnectionStatus", "connectionStatus", "connection_status", press("Command1")},
        {"mnuFileGetTime", "frmRemoteTime", "get_time", press("cmdGet")},
        {"mnuFileLoggedInUsers", "frmShowAllLoggedIn", "show_logged_in_users",
         press("cmdGetUsers")},
        {"mnuFileValidateUser", "frmFindUser", "validate_user",
         [&](QWidget* w) {
             child<QLineEdit>(w, "Text1")->setText(account);
             press("Command1")(w);
         }},
        {"mnuHelpAboutTraceRoute", "AboutTraceRoute", "about_trace_route", [](QWidget*) {}},
        // Rounds every half second, the chart showing the target's.
        {"mnuViewRouteMonitor", "frmRouteMonitor", "route_monitor",
         [&](QWidget* w) {
             child<QDoubleSpinBox>(w, "txtInterval")->setValue(0.5);
             press("cmdStart")(w);
             QTest::qWait(30000);
         }},
    };
    for (const Shot& s : shots) {
        QWidget* window = openFromMenu(form, s.command, s.window);
        if (!window) {
            std::fprintf(stderr, "window_shots: %s opened no %s\n", s.command, s.window);
            ok = false;
            continue;
        }
        settle(window);
        s.use(window);
        ok &= shoot(window, out, s.file);
        window->close();
    }
    ui::setMessageSink(nullptr);
    return ok ? 0 : 1;
}

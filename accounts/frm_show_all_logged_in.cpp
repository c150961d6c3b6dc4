// The user list window: each press enumerates once and appends what it collected.
#include "accounts/frm_show_all_logged_in.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstring>

#include "accounts/tool_window_parts.h"
#include "accounts/user_list.h"
#include "ui/accessible_names.h"
#include "ui/busy_cursor.h"
#include "ui/desktop_keys.h"
#include "ui/message_box.h"
#include "ui/tool_window.h"

frmShowAllLoggedIn::frmShowAllLoggedIn(accounts::UserEnumSource& source, QWidget* parent)
    : ui::ToolWindow(parent), source_(source) {
    accounts::setUpToolWindow(this, "frmShowAllLoggedIn",
                              "Show Logged In Users (NT Based Systems ONLY)", 6390, 3195);
    using ui::placed;
    Label1 = placed(new QLabel(QStringLiteral("Server Name (Blank for current Domain)"), this),
                    "Label1", 120, 120, 4815, 255);
    txtServerName = placed(new QLineEdit(this), "txtServerName", 360, 360, 5775, 285);
    // Credentials given for one server are not kept for another.
    connect(txtServerName, &QLineEdit::textChanged, this, [this] { logon_.forget(); });
    lstUsers = placed(new QListWidget(this), "lstUsers", 360, 840, 5775, 1230);
    lstUsers->setSortingEnabled(false);
    cmdGetUsers = placed(new QPushButton(QStringLiteral("Get Users"), this), "cmdGetUsers", 2520,
                         2280, 1335, 375);
    connect(cmdGetUsers, &QPushButton::clicked, this, &frmShowAllLoggedIn::cmdGetUsers_Click);
    cmdClose =
        placed(new QPushButton(QStringLiteral("C&lose"), this), "cmdClose", 2520, 2760, 1335, 375);
    connect(cmdClose, &QPushButton::clicked, this, &frmShowAllLoggedIn::cmdClose_Click);
    accounts::closeOnPressWhileBusy(cmdClose, wait_);
    setTabOrder(txtServerName, lstUsers);
    setTabOrder(lstUsers, cmdGetUsers);
    setTabOrder(cmdGetUsers, cmdClose);
    ui::labelWith(txtServerName, Label1);
    lstUsers->setAccessibleName(QStringLiteral("Accounts"));
    ui::useToolWindowKeys(this, cmdClose);
    ui::pressOnReturn(txtServerName, cmdGetUsers);
    Form_Load();
}

void frmShowAllLoggedIn::Form_Load() { ui::showModeless(this, txtServerName); }

// Turns NUL-terminated UTF-16 into UTF-8; null and empty text both give an empty string. It is
// static so that its address can serve as a plain function hook.
std::string frmShowAllLoggedIn::WidePtrToString(const char16_t* text) {
    if (!text) return {};
    const std::size_t length = std::char_traits<char16_t>::length(text);
    if (length == 0) return {};
    std::u16string copy(length, u'\0');
    std::memcpy(copy.data(), text, length * sizeof(char16_t));
    return QString::fromStdU16String(copy).toStdString();
}

bool frmShowAllLoggedIn::GetUsers(std::vector<std::string>& UserNames,
                                  const std::string& ServerName) {
    // The window may be closed while the loop yields: the loop then ends at its next step.
    const accounts::UserListHooks hooks{
        &frmShowAllLoggedIn::WidePtrToString,
        // Escape or the box's close ends the announcements; the names are still collected.
        [](const std::string& name) {
            return ui::messageSink().show(name, "", core::MessageIcon::None) ==
                   core::Dismissal::Button;
        },
        [this] {
            QCoreApplication::processEvents();
            return !wait_.closing();
        }};
    logon_.newRound();
    wait_.run([&](core::FdWaiter& waiter) {
        ui::BusyWaiter busy(waiter);
        accounts::collectUsers(UserNames, ServerName, source_, busy, logon_, hooks);
    });
    return true;
}

void frmShowAllLoggedIn::cmdGetUsers_Click() {
    // A press while an enumeration yields would start a second one inside the first.
    if (wait_.running()) return;
    std::vector<std::string> names;
    const std::string typed = txtServerName->text().toStdString();
    const QPointer<frmShowAllLoggedIn> alive(this);
    GetUsers(names, typed);
    if (!alive || wait_.closing()) return;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) lines.append(QString::fromStdString(name));
    const int first = lstUsers->count();
    lstUsers->addItems(lines);
    // What this press added is in sight, its one empty line after a failure too, and then why.
    lstUsers->scrollToItem(lstUsers->item(first), QAbstractItemView::PositionAtTop);
    accounts::tellProblems(logon_);
}

void frmShowAllLoggedIn::closeEvent(QCloseEvent* event) {
    // While the close is deferred the window stays, and the logon is kept because the running
    // enumeration still holds a reference to it.
    if (wait_.deferClose()) {
        event->ignore();
        return;
    }
    logon_.forget();
    event->accept();
}

void frmShowAllLoggedIn::cmdClose_Click() { close(); }

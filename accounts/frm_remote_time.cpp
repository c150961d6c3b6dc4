// The time window: "Get" and leaving the name box both run the lookup.
#include "accounts/frm_remote_time.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "accounts/general_date.h"
#include "accounts/remote_time.h"
#include "accounts/tool_window_parts.h"
#include "ui/accessible_names.h"
#include "ui/busy_cursor.h"
#include "ui/desktop_keys.h"
#include "ui/tool_window.h"

frmRemoteTime::frmRemoteTime(accounts::TimeOfDaySource& source, QWidget* parent)
    : ui::ToolWindow(parent), source_(source) {
    accounts::setUpToolWindow(this, "frmRemoteTime",
                              "Get System Time (MUST be ran from NT based system)", 4815, 3195);
    using ui::placed;
    Label1 = placed(accounts::boldLabel("Computer Name (Leave Blank for current computer)", this),
                    "Label1", 120, 240, 4575, 255);
    txtSystem = placed(new QLineEdit(this), "txtSystem", 600, 600, 3495, 375);
    txtSystem->installEventFilter(this);
    // Credentials given for one computer are not kept for another.
    connect(txtSystem, &QLineEdit::textChanged, this, [this] { logon_.forget(); });
    Label2 =
        placed(accounts::boldLabel("System Date and Time", this), "Label2", 120, 1080, 2895, 255);
    txtTime = placed(new QLineEdit(this), "txtTime", 600, 1440, 3495, 375);
    // Never takes input, yet is read, selected and copied like any text, and reached by Tab.
    txtTime->setReadOnly(true);
    cmdGet = placed(new QPushButton(QStringLiteral("Get"), this), "cmdGet", 1440, 2160, 1695, 375);
    connect(cmdGet, &QPushButton::clicked, this, &frmRemoteTime::cmdGet_Click);
    cmdClose =
        placed(new QPushButton(QStringLiteral("C&lose"), this), "cmdClose", 1440, 2640, 1695, 375);
    connect(cmdClose, &QPushButton::clicked, this, &frmRemoteTime::cmdClose_Click);
    accounts::closeOnPressWhileBusy(cmdClose, wait_);
    setTabOrder(txtSystem, txtTime);
    setTabOrder(txtTime, cmdGet);
    setTabOrder(cmdGet, cmdClose);
    ui::labelWith(txtSystem, Label1);
    ui::labelWith(txtTime, Label2);
    ui::useToolWindowKeys(this, cmdClose);
    // The focus stays in the box: Enter runs one lookup, not one for leaving it as well.
    ui::pressOnReturn(txtSystem, cmdGet);
    Form_Load();
}

void frmRemoteTime::Form_Load() { ui::showModeless(this, txtSystem); }

bool frmRemoteTime::eventFilter(QObject* watched, QEvent* event) {
    // Only a move to another control of this window counts: not a switch to another window
    // or a menu. Run from the event loop, and once the press that took the focus has been
    // released: the click (on "Get", on "C&lose") is delivered whole before the lookup waits,
    // and a credentials dialog that the lookup opens cannot take the click's release away.
    if (watched == txtSystem && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason && QGuiApplication::mouseButtons() != Qt::NoButton) {
            lookupAfterRelease_ = true;
            qApp->installEventFilter(this);
        } else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            lookUpOnceFocusLeft();
        }
    } else if (lookupAfterRelease_ && event->type() == QEvent::MouseButtonRelease) {
        lookupAfterRelease_ = false;
        qApp->removeEventFilter(this);
        lookUpOnceFocusLeft();
    }
    return QWidget::eventFilter(watched, event);
}

void frmRemoteTime::lookUpOnceFocusLeft() {
    QMetaObject::invokeMethod(this, &frmRemoteTime::txtSystem_LostFocus, Qt::QueuedConnection);
}

void frmRemoteTime::txtSystem_LostFocus() {
    // A window already closing (the focus went to "C&lose") shows nothing any more.
    if (isVisible() && !wait_.closing()) lookup(false);
}

void frmRemoteTime::cmdGet_Click() { lookup(true); }

void frmRemoteTime::lookup(bool pressed) {
    if (wait_.running()) {
        if (!pressed) lookupQueued_ = true;
        return;
    }
    // The lookups of one action share its answers: a Cancel or a problem is met once.
    logon_.newRound();
    for (;;) {
        std::optional<accounts::DateTime> value;
        const std::string typed = txtSystem->text().toStdString();
        if (!wait_.run([&](core::FdWaiter& waiter) {
                ui::BusyWaiter busy(waiter);
                value = accounts::RemoteTime::GetRemoteTime(typed, source_, busy, logon_);
            }))
            return;
        // No record: the box is emptied, and then the problem that left it empty is told.
        txtTime->setText(value ? accounts::generalDateText(*value) : QString());
        if (!std::exchange(lookupQueued_, false)) break;
    }
    accounts::tellProblems(logon_);
}

void frmRemoteTime::closeEvent(QCloseEvent* event) {
    lookupQueued_ = false;
    if (wait_.deferClose()) {
        event->ignore();
        return;
    }
    logon_.forget();
    event->accept();
}

void frmRemoteTime::cmdClose_Click() { close(); }

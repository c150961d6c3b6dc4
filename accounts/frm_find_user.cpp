// The validation window: "Validate" looks the typed name up and shows the outcome.
#include "accounts/frm_find_user.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounts/logged_in_user.h"
#include "accounts/tool_window_parts.h"
#include "accounts/validate_user.h"
#include "ui/accessible_names.h"
#include "ui/desktop_keys.h"
#include "ui/message_box.h"
#include "ui/tool_window.h"

frmFindUser::frmFindUser(accounts::AccountLookup& lookup, accounts::SystemNames& names,
                         QWidget* parent)
    : ui::ToolWindow(parent), lookup_(lookup), names_(names) {
    accounts::setUpToolWindow(this, "frmFindUser", "Validate User on NT based System", 4680, 3195);
    using ui::placed;
    Label3 = placed(accounts::boldLabel("UserName", this), "Label3", 120, 240, 1335, 255);
    Text1 = placed(new QLineEdit(this), "Text1", 1680, 240, 2535, 375);
    Label4 = placed(accounts::boldLabel("Status", this), "Label4", 120, 840, 1335, 255);
    Label1 = placed(new QLabel(QStringLiteral("Unknown"), this), "Label1", 1680, 840, 2655, 255);
    Label5 = placed(accounts::boldLabel("Domain", this), "Label5", 120, 1320, 1335, 255);
    Label2 = placed(new QLabel(QStringLiteral("Unknown"), this), "Label2", 1680, 1320, 2655, 255);
    // The domain comes from the typed name or the name service: never read as markup.
    Label2->setTextFormat(Qt::PlainText);
    Command1 = placed(new QPushButton(QStringLiteral("Validate"), this), "Command1", 1200, 1800,
                      1935, 495);
    connect(Command1, &QPushButton::clicked, this, &frmFindUser::Command1_Click);
    cmdClose =
        placed(new QPushButton(QStringLiteral("C&lose"), this), "cmdClose", 1200, 2520, 1935, 495);
    connect(cmdClose, &QPushButton::clicked, this, &frmFindUser::cmdClose_Click);
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, cmdClose);
    ui::labelWith(Text1, Label3);
    ui::labelWith(Label1, Label4);
    ui::labelWith(Label2, Label5);
    ui::useToolWindowKeys(this, cmdClose);
    ui::pressOnReturn(Text1, Command1);
    Form_Load();
}

void frmFindUser::Form_Load() { ui::showModeless(this, Text1); }

bool frmFindUser::ValidateUser(std::string& sAccountName, std::string& sDomainName,
                               std::string sSystemName) {
    return accounts::validateAccount(lookup_, sAccountName, sDomainName, sSystemName);
}

void frmFindUser::Command1_Click() {
    std::string account = Text1->text().toStdString();
    std::string domain;
    Label1->setText(QStringLiteral("working ..."));
    Label1->repaint();
    const bool found = ValidateUser(account, domain, std::string());
    Label1->setText(found ? QStringLiteral("User has been validated.")
                          : QStringLiteral("User not found."));
    // A text is shown up to its first NUL.
    Label2->setText(QString::fromStdString(domain.substr(0, domain.find('\0'))));
    // A name of another computer's was never asked of it: "User not found." alone would say
    // that computer has no such account.
    if (!found)
        if (const auto why =
                accounts::unaskedComputerProblem(account, accounts::computerNameOf(names_)))
            ui::messageSink().show(*why, "", core::MessageIcon::Warning);
}

void frmFindUser::cmdClose_Click() { close(); }

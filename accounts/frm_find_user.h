// frmFindUser: whether an account name is known to this system, and its domain.
#pragma once

#include <string>

#include "accounts/account_lookup.h"
#include "accounts/system_names.h"
#include "ui/tool_window.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmFindUser : public ui::ToolWindow {
    Q_OBJECT
  public:
    // The lookup and the names must outlive the window.
    frmFindUser(accounts::AccountLookup& lookup, accounts::SystemNames& names,
                QWidget* parent = nullptr);

    // True when the account was found; sDomainName becomes its domain (empty on failure). An
    // empty sSystemName means this system.
    bool ValidateUser(std::string& sAccountName, std::string& sDomainName, std::string sSystemName);

    QLabel* Label3;
    QLineEdit* Text1;
    QLabel* Label4;
    QLabel* Label1;
    QLabel* Label5;
    QLabel* Label2;
    QPushButton* Command1;
    QPushButton* cmdClose;

  public slots:
    void Command1_Click();
    void cmdClose_Click();

  private:
    void Form_Load();

    accounts::AccountLookup& lookup_;
    accounts::SystemNames& names_;
};

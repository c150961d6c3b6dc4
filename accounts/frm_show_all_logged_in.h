// frmShowAllLoggedIn: the normal user accounts of this or a named computer.
#pragma once

#include <string>
#include <vector>

#include "accounts/user_enum.h"
#include "accounts/window_logon.h"
#include "ui/tool_window.h"
#include "ui/window_wait.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmShowAllLoggedIn : public ui::ToolWindow {
    Q_OBJECT
  public:
    // The source must outlive the window.
    explicit frmShowAllLoggedIn(accounts::UserEnumSource& source, QWidget* parent = nullptr);

    // Rebuilds UserNames with every normal account of the server typed (blank: this computer),
    // announcing each in a message box as it arrives; the credentials given for that server
    // are kept for the next call. Always true. Why a named server gave nothing is told by
    // cmdGetUsers_Click, once the list shows it.
    bool GetUsers(std::vector<std::string>& UserNames, const std::string& ServerName);

    QLabel* Label1;
    QLineEdit* txtServerName;
    QListWidget* lstUsers;
    QPushButton* cmdGetUsers;
    QPushButton* cmdClose;

  public slots:
    void cmdGetUsers_Click();
    void cmdClose_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Form_Load();
    static std::string WidePtrToString(const char16_t* text);

    accounts::UserEnumSource& source_;
    ui::WindowWait wait_{this};
    accounts::WindowLogon logon_;
};

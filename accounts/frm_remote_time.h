// frmRemoteTime: the date and time of this or a named computer.
#pragma once

#include "accounts/time_of_day.h"
#include "accounts/window_logon.h"
#include "ui/tool_window.h"
#include "ui/window_wait.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmRemoteTime : public ui::ToolWindow {
    Q_OBJECT
  public:
    // The source must outlive the window.
    explicit frmRemoteTime(accounts::TimeOfDaySource& source, QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* txtSystem;
    QLabel* Label2;
    QLineEdit* txtTime;
    QPushButton* cmdGet;
    QPushButton* cmdClose;

  public slots:
    void cmdGet_Click();
    void cmdClose_Click();

  protected:
    void txtSystem_LostFocus();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Form_Load();
    // Runs a lookup now. During another, a press is dropped, and the lookup that leaving the
    // name box starts runs after it.
    void lookup(bool pressed);
    void lookUpOnceFocusLeft();

    accounts::TimeOfDaySource& source_;
    ui::WindowWait wait_{this};
    accounts::WindowLogon logon_;
    bool lookupQueued_ = false;
    bool lookupAfterRelease_ = false;  // the focus left with a press that is still down
};

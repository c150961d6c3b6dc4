// frmMXQuery: the DNS servers and domains of the machine, and the mail servers of a domain.
#pragma once

#include <vector>

#include "dns/mx_query_context.h"
#include "ui/event_loop_waiter.h"
#include "ui/tool_window.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmMXQuery : public ui::ToolWindow {
    Q_OBJECT
  public:
    // The context holds the lookup state of the whole run; it must outlive the window.
    explicit frmMXQuery(dns::MxQueryContext& context, QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLineEdit* txtDomain;
    QListWidget* lstMXInfo;
    QPushButton* cmdClose;

  public slots:
    void cmdClose_Click();

  protected:
    // Enter in txtDomain, given as its character code; set to 0 when swallowed.
    void txtDomain_KeyPress(int& keyAscii);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Form_Load();
    void SetListTabStops(QListWidget* list, const std::vector<int>& positions);
    void runLookup();

    dns::MxQueryContext& context_;
    ui::EventLoopWaiter* activeWaiter_ = nullptr;  // set while a lookup waits
    bool closeRequested_ = false;
};

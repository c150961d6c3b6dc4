// frmRouteMonitor: the route monitor's window. Rounds of probes to a host, a row per hop with its
// loss and round trips, and a chart of the selected hop's last ten minutes.
#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/fd_waiter.h"
#include "core/ip_address.h"
#include "trace/route_monitor.h"
#include "ui/tool_window.h"
#include "ui/window_wait.h"

class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QTableView;

namespace core {
class HostResolver;
class NameLookups;
}  // namespace core

namespace trace {

class HopChart;
class MonitorTableModel;

struct RouteMonitorServices {
    core::HostResolver& resolver;
    EchoSender& sender;        // for this window alone, one open at a time
    core::NameLookups& names;  // for this window alone: giving up its lookups gives up all
    // The rounds' clock; tests move their own.
    std::function<core::Clock::time_point()> clock = [] { return core::Clock::now(); };
};

}  // namespace trace

class frmRouteMonitor : public ui::ToolWindow {
    Q_OBJECT
  public:
    // address fills the Address box, as the main window's host text; the rounds probe as
    // probing says, the main window's View > Probe.
    frmRouteMonitor(trace::RouteMonitorServices services, const QString& address,
                    const trace::Probing& probing = {}, QWidget* parent = nullptr);
    ~frmRouteMonitor() override;

    const trace::RouteMonitor& monitor() const { return monitor_; }

    QLabel* lblAddress;
    QLineEdit* txtAddress;
    QLabel* lblInterval;
    QDoubleSpinBox* txtInterval;
    QPushButton* cmdStart;
    QPushButton* cmdStop;
    QPushButton* cmdReset;
    QLabel* lblStatus;
    QTableView* grdHops;
    trace::HopChart* chtHop;
    QAction* mnuFileSaveReport;
    QAction* mnuEditCopyReport;
    QAction* mnuViewHopNames;

  public slots:
    void cmdStart_Click();
    void cmdStop_Click();
    void cmdReset_Click();
    void mnuFileSaveReport_Click();
    void mnuEditCopyReport_Click();
    void mnuViewHopNames_Click(bool checked);
    // The rounds' timer: sends the round that is due.
    void advanceRounds();
    // The helper's answers have come: takes them in.
    void collectOutcomes();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void buildMenus();
    void buildControls();
    // The figures changed: they are shown within a frame, or once the window shows again.
    void changed();
    void showFigures();
    bool hidden() const;
    void schedule(core::Clock::time_point next);
    void ended();
    void enableControls();
    void lookUpNewHosts();
    int shownTtl() const;

    trace::RouteMonitorServices services_;
    trace::Probing probing_;
    trace::RouteMonitor monitor_;
    trace::MonitorTableModel* model_;
    ui::WindowWait wait_;
    core::FdWaiter* resolving_ = nullptr;  // while the host's address is looked up
    bool starting_ = false;
    bool stopRequested_ = false;
    QTimer rounds_;
    QTimer frame_;
    bool stale_ = false;  // changed while hidden
    QSocketNotifier* outcomes_ = nullptr;
    int selectedTtl_ = 0;                 // the hop the user chose; 0: the target's
    std::vector<core::IpAddress> named_;  // the addresses whose names were asked for
};

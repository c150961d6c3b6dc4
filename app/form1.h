// The main window: the route trace's inputs and report, and the menus that open every tool.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <memory>
#include <vector>

#include "app/app_services.h"
#include "trace/echo_service.h"
#include "trace/hop_names.h"
#include "trace/trace_fields.h"
#include "ui/event_loop_waiter.h"

class AboutTraceRoute;
class ManualWindow;
class connectionStatus;
class frmFindUser;
class frmMXQuery;
class frmRemoteTime;
class frmRouteMonitor;
class frmShowAllLoggedIn;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace trace {
class TraceDriver;
}
namespace ui {
class DrawnAheadList;
class PacedRepaint;
}  // namespace ui

class Form1 : public QMainWindow, private trace::TraceFields, private trace::HopLines {
    Q_OBJECT
  public:
    explicit Form1(AppServices services, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs one route trace to the host in Combo1.
    void TraceRT();

  public slots:
    void Command1_Click();
    void cmdStop_Click();
    void mnuFileExit_Click();
    void mnuHelpAboutTraceRoute_Click();
    void mnuFileMXQuery_Click();
    void mnuFileConnectionStatus_Click();
    void mnuFileValidateUser_Click();
    void mnuFileGetTime_Click();
    void mnuFileLoggedInUsers_Click();
    void mnuHelpLoggedIn_Click();
    void mnuViewHopNames_Click(bool checked);
    // View > Probe: the method of the traces to come, and its port (UDP's, TCP's), remembered.
    void mnuViewProbe_Click(QAction* item);
    void mnuViewProbePort_Click();
    // The route monitor, its address box filled with Combo1's text.
    void mnuViewRouteMonitor_Click();
    // The last trace as a text, CSV or JSON file; the format follows the dialog's filter and
    // the name's extension.
    void mnuFileSaveReport_Click();
    // The last trace on the clipboard as text, and as CSV beside it.
    void mnuEditCopyReport_Click();
    // F1: the manual page in a window of its own.
    void showManual();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Form_Load();
    // Has the echo service ready the next trace's ICMP handle ahead of need.
    void prepareNextTrace();
    void buildControls();
    void buildMenus();
    void addProgramKeys();
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);
    // Save and Copy act on what the last trace found, once it has begun probing, not during one.
    void enableReportCommands();
    // The traces from now on send their probes this way; the menu shows it.
    void useProbing(const trace::Probing& probing);

    // The trace's view of the controls.
    std::string hostText() const override;
    std::string text1() const override;
    void setText1(const std::string& text) override;
    void setText2(const std::string& text) override;
    std::string text3() const override;
    void setText3(const std::string& text) override;
    void setText4(const std::string& text) override;
    void appendText4(const std::string& text) override;
    void appendHopLine(const std::string& line, const core::IpAddress& address) override;
    void clearList1() override;
    void addList1(const std::string& item) override;
    void yield() override;
    // Lays out the report's lines and the TTL list's entries added since the last frame, while
    // a probe is on its way.
    void layOutWhileAnswerIsDue();
    // Scrolls the report and the TTL list to the lines added since the last time.
    void followTheEnds();
    // Hop names: they wait while a trace runs, and are added to their lines in one edit.
    void hopNamed(std::size_t hop, const core::IpAddress& address,
                  const std::string& name) override;
    void addWaitingNames();

    AppServices services_;
    ui::EventLoopWaiter lookupWaiter_;  // the trace's wait for its host's address
    std::unique_ptr<trace::TraceDriver> driver_;
    trace::HopNames hopNames_;
    // Where each hop line of the report starts, and what it read once written or named.
    struct HopLine {
        QTextCursor start;
        QString text;
    };
    std::vector<HopLine> hopLines_;
    struct WaitingName {
        std::size_t hop;
        QString text;
    };
    std::vector<WaitingName> waitingNames_;
    ui::PacedRepaint* repaints_;
    struct Follow {
        bool report = false;      // lines were added to Text4
        int reportEnd = -1;       // where its scroll bar stood at its end then, -1: elsewhere
        bool reportSize = false;  // its scroll bars have not heard of those lines yet
        QTextCursor newFrom;      // the first of those lines, not painted yet
        int laidOut = 0;          // the first of them not laid out yet, counted from the top
        bool list = false;        // entries were added to List1
    } follow_;

    QComboBox* Combo1;
    QLineEdit* Text1;
    QGroupBox* Frame1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QPlainTextEdit* Text4;
    QPushButton* Command1;
    QPushButton* cmdStop;
    ui::DrawnAheadList* List1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QAction* mnuViewHopNames;
    QAction* mnuViewProbePort;
    QAction* mnuFileSaveReport;
    QAction* mnuEditCopyReport;

    QPointer<AboutTraceRoute> aboutTraceRoute_;
    QPointer<ManualWindow> manual_;
    QPointer<frmMXQuery> mxQuery_;
    QPointer<connectionStatus> connectionStatus_;
    QPointer<frmFindUser> findUser_;
    QPointer<frmRemoteTime> remoteTime_;
    QPointer<frmShowAllLoggedIn> showAllLoggedIn_;
    QPointer<frmRouteMonitor> routeMonitor_;
};

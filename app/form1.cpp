// The main window's controls, menus and handlers; the trace itself runs in trace::TraceDriver.
#include "app/form1.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "accounts/frm_find_user.h"
#include "accounts/frm_remote_time.h"
#include "accounts/frm_show_all_logged_in.h"
#include "accounts/logged_in_user.h"
#include "app/manual_window.h"
#include "app/preset_hosts.h"
#include "connection/connection_status.h"
#include "dns/frm_mx_query.h"
#include "trace/about_trace_route.h"
#include "trace/frm_route_monitor.h"
#include "trace/hop_report.h"
#include "trace/probe/probe_protocol.h"
#include "trace/report_commands.h"
#include "trace/trace_driver.h"
#include "ui/accessible_names.h"
#include "ui/checkable_menu.h"
#include "ui/desktop_keys.h"
#include "ui/drawn_ahead_list.h"
#include "ui/focus_frame.h"
#include "ui/kept_panel_style.h"
#include "ui/line_breaks.h"
#include "ui/message_box.h"
#include "ui/paced_repaint.h"
#include "ui/paint_warmup.h"
#include "ui/steady_scroll_bar.h"
#include "ui/tab_stops.h"
#include "ui/tool_window.h"
#include "ui/twips.h"

namespace {

// Where the View menu's choices are remembered across runs.
QString hopNamesSetting() { return QStringLiteral("View/HopNames"); }
QString probeMethodSetting() { return QStringLiteral("View/Probe"); }
// Each method's own port: a UDP port is seldom a TCP one.
QString probePortSetting(probe::ProbeMethod method) {
    return QStringLiteral("View/ProbePort/") + QString::fromLatin1(probe::methodWord(method));
}

trace::Probing savedProbing() {
    const QSettings settings;
    const auto method =
        probe::parseMethod(
            settings.value(probeMethodSetting(), QStringLiteral("icmp")).toString().toStdString())
            .value_or(probe::ProbeMethod::Icmp);
    if (method == probe::ProbeMethod::Icmp) return {};
    const int port = settings.value(probePortSetting(method), probe::defaultPort(method)).toInt();
    return {method, static_cast<std::uint16_t>(
                        port >= 1 && port <= 65535 ? port : probe::defaultPort(method))};
}

const QEvent::Type kTracePainted = static_cast<QEvent::Type>(QEvent::registerEventType());

// A path longer than this is one no packet whose TTL starts at 64 (the usual first TTL) crosses.
constexpr int kTtlsDrawnAhead = 64;

}  // namespace

Form1::Form1(AppServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      driver_(std::make_unique<trace::TraceDriver>(
          static_cast<trace::TraceFields&>(*this),
          trace::TraceServices{services.sockets, services.resolver, lookupWaiter_, services.echo,
                               ui::messageSink()})),
      hopNames_(services.names, *this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ostrelle c/o Kestrin"));
    ui::useDesignFont(this);
    buildMenus();
    buildControls();
    addProgramKeys();
    // The client area excludes the menu bar; the controls never move when the window resizes.
    resize(ui::twipsToPixels(6735), ui::twipsToPixels(8085) + menuBar()->sizeHint().height());
    repaints_ = new ui::PacedRepaint(this);
    // While painting waits for its frame, so do the hop names and scrolling to the newest lines.
    repaints_->beforePaint([this] {
        if (repaints_->held()) {
            hopNames_.lookUpNewHops();
            addWaitingNames();
        }
        followTheEnds();
    });
    // What is new in the report and the TTL list is laid out while the next probe is out, so
    // that neither that probe nor the trace's last paint waits for it.
    services_.echo.whileAnswerIsDue([this] { layOutWhileAnswerIsDue(); });
    const bool names = QSettings().value(hopNamesSetting(), false).toBool();
    mnuViewHopNames->setChecked(names);
    hopNames_.show(names);
    useProbing(savedProbing());
    Form_Load();
    prepareNextTrace();
    // Once the window has painted: the first trace's own paints then draw nothing for the first
    // time.
    QTimer::singleShot(std::chrono::milliseconds(50), this, [this] {
        ui::warmGlyphs(Text4);
        ui::warmLineEditPanels(Text1);
        ui::warmButtonStates(Command1);
        ui::warmButtonStates(cmdStop);
        QStringList ttls;
        for (int ttl = 1; ttl <= kTtlsDrawnAhead; ++ttl) ttls.append(QString::number(ttl));
        List1->drawAhead(ttls);
    });
}

Form1::~Form1() { services_.echo.whileAnswerIsDue({}); }

void Form1::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Combo1 = ui::placed(new QComboBox(client), "Combo1", 1920, 120, 4695, 315);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);

    Text1 = ui::placed(new QLineEdit(client), "Text1", 1920, 600, 4455, 285);
    // Each trace writes its target there, and its panel is then painted with the trace's end.
    ui::keepPanels(Text1);

    Frame1 = ui::placed(new QGroupBox(QStringLiteral("Packet Info"), client), "Frame1", 120, 960,
                        1935, 1455);

    Text2 = ui::placed(new QLineEdit(QStringLiteral("1"), Frame1), "Text2", 360, 480, 1335, 285);

    Text3 = ui::placed(new QLineEdit(QStringLiteral("32"), Frame1), "Text3", 360, 1080, 1335, 285);

    Text4 = ui::placed(new QPlainTextEdit(client), "Text4", 1800, 2520, 4815, 5415);
    Text4->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each line the trace adds sets a new page step; it repaints the bar only when it shows.
    Text4->setVerticalScrollBar(new ui::SteadyScrollBar(Qt::Vertical));
    // Both bars always show, yet each new range has the view lay out its bars again on the next
    // turn, raising them, which repaints both whole: there is nothing to show or hide.
    for (QScrollBar* bar : {Text4->verticalScrollBar(), Text4->horizontalScrollBar()})
        QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), Text4,
                            SLOT(_q_showOrHideScrollBars()));
    Text4->setTabChangesFocus(true);

    Command1 = ui::placed(new QPushButton(QStringLiteral("Trace Route"), client), "Command1", 3240,
                          1440, 2415, 375);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

    // A caption of ours, not the design's: Alt+S stops a trace.
    cmdStop = ui::placed(new QPushButton(QStringLiteral("&Stop"), client), "cmdStop", 3240, 1920,
                         2415, 375);
    cmdStop->setEnabled(false);
    connect(cmdStop, &QPushButton::clicked, this, &Form1::cmdStop_Click);

    // Each entry added repaints every entry shown: copied, not laid out again.
    List1 = ui::placed(new ui::DrawnAheadList(client), "List1", 120, 2520, 1215, 5325);
    List1->setUniformItemSizes(true);  // every entry is one short line: no size per item
    // Its bar repaints at every entry once they fill the list: drawn in stripes, not by threads.
    List1->setVerticalScrollBar(new ui::SteadyScrollBar(Qt::Vertical));

    Label1 = ui::placed(new QLabel(QStringLiteral("Number of Packets"), Frame1), "Label1", 120, 240,
                        1575, 255);
    Label2 = ui::placed(new QLabel(QStringLiteral("Chars per Packet"), Frame1), "Label2", 120, 840,
                        1455, 255);
    Label3 = ui::placed(new QLabel(QStringLiteral("Resolved IP Address:"), client), "Label3", 240,
                        600, 2175, 255);
    Label4 =
        ui::placed(new QLabel(QStringLiteral("Address:"), client), "Label4", 240, 120, 2175, 255);
    // The labels sit under the fields they caption.
    Label3->lower();
    Label4->lower();
    ui::labelWith(Combo1, Label4);
    // The combo's own parts take the focus too: its edit, and its list while it is open.
    Combo1->lineEdit()->setAccessibleName(QStringLiteral("Address"));
    Combo1->view()->setAccessibleName(QStringLiteral("Preset hosts"));
    ui::labelWith(Text1, Label3);
    ui::labelWith(Text2, Label1);
    ui::labelWith(Text3, Label2);
    Text4->setAccessibleName(QStringLiteral("Route report"));
    List1->setAccessibleName(QStringLiteral("TTLs probed"));
    ui::useDesktopKeys(this);
    // The report and the TTL list show the focus as fields do.
    ui::frameTheFocusedScrollArea();
    ui::pressOnReturn(Combo1->lineEdit(), Command1);

    QWidget* order[] = {Combo1, Text1, Text2, Text3, Text4, Command1, cmdStop, List1};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QAction* Form1::addMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void Form1::buildMenus() {
    // A menu of the bar or a submenu; the menu and the item that opens it share its name.
    auto menu = [](auto* parent, const char* name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto separator = [](QMenu* m, const char* name) {
        m->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    QMenu* MnuFile = menu(menuBar(), "MnuFile", QStringLiteral("&File"));
    mnuFileSaveReport =
        addMenuItem(MnuFile, "mnuFileSaveReport", QStringLiteral("Save Report &As..."));
    mnuFileSaveReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(mnuFileSaveReport, &QAction::triggered, this, &Form1::mnuFileSaveReport_Click);
    separator(MnuFile, "mnuFileSaveLine");
    QMenu* MnuFileNTOnly = menu(MnuFile, "MnuFileNTOnly", QStringLiteral("NT Only"));
    connect(addMenuItem(MnuFileNTOnly, "mnuFileValidateUser", QStringLiteral("Validate User")),
            &QAction::triggered, this, &Form1::mnuFileValidateUser_Click);
    connect(addMenuItem(MnuFileNTOnly, "mnuFileGetTime", QStringLiteral("Get Time")),
            &QAction::triggered, this, &Form1::mnuFileGetTime_Click);
    connect(
        addMenuItem(MnuFileNTOnly, "mnuFileLoggedInUsers", QStringLiteral("Show Logged In Users")),
        &QAction::triggered, this, &Form1::mnuFileLoggedInUsers_Click);
    connect(addMenuItem(MnuFile, "mnuFileConnectionStatus", QStringLiteral("Connection Status")),
            &QAction::triggered, this, &Form1::mnuFileConnectionStatus_Click);
    connect(addMenuItem(MnuFile, "mnuFileMXQuery", QStringLiteral("DNS and Mail Server Info")),
            &QAction::triggered, this, &Form1::mnuFileMXQuery_Click);
    separator(MnuFile, "Mnuline");
    connect(addMenuItem(MnuFile, "mnuFileExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            &Form1::mnuFileExit_Click);

    QMenu* mnuEdit = menu(menuBar(), "mnuEdit", QStringLiteral("&Edit"));
    mnuEditCopyReport = addMenuItem(mnuEdit, "mnuEditCopyReport", QStringLiteral("&Copy Report"));
    mnuEditCopyReport->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(mnuEditCopyReport, &QAction::triggered, this, &Form1::mnuEditCopyReport_Click);
    enableReportCommands();

    // Hop Names is a check box to a screen reader: the menu says so before it or its item can
    // be asked for, that is before either is added.
    auto* mnuView = new QMenu(QStringLiteral("&View"), menuBar());
    ui::announceCheckableItems(mnuView);
    mnuView->setObjectName(QStringLiteral("mnuView"));
    menuBar()->addMenu(mnuView)->setObjectName(QStringLiteral("mnuView"));
    mnuViewHopNames = new QAction(QStringLiteral("Hop &Names"), mnuView);
    mnuViewHopNames->setObjectName(QStringLiteral("mnuViewHopNames"));
    mnuViewHopNames->setCheckable(true);
    mnuView->addAction(mnuViewHopNames);
    connect(mnuViewHopNames, &QAction::triggered, this, &Form1::mnuViewHopNames_Click);
    // Radio items: a screen reader hears which is checked.
    auto* mnuViewProbe = new QMenu(QStringLiteral("Probe"), mnuView);
    ui::announceCheckableItems(mnuViewProbe);
    mnuViewProbe->setObjectName(QStringLiteral("mnuViewProbe"));
    mnuView->addMenu(mnuViewProbe)->setObjectName(QStringLiteral("mnuViewProbe"));
    auto* methods = new QActionGroup(mnuViewProbe);
    for (const auto& [name, caption, method] :
         {std::tuple{"mnuViewProbeIcmp", "&ICMP Echo", probe::ProbeMethod::Icmp},
          {"mnuViewProbeUdp", "&UDP", probe::ProbeMethod::Udp},
          {"mnuViewProbeTcp", "&TCP SYN", probe::ProbeMethod::Tcp}}) {
        QAction* item = addMenuItem(mnuViewProbe, name, QString::fromLatin1(caption));
        item->setCheckable(true);
        item->setData(static_cast<int>(method));
        methods->addAction(item);
    }
    connect(methods, &QActionGroup::triggered, this, &Form1::mnuViewProbe_Click);
    separator(mnuViewProbe, "mnuViewProbeLine");
    mnuViewProbePort = addMenuItem(mnuViewProbe, "mnuViewProbePort", QStringLiteral("Port..."));
    connect(mnuViewProbePort, &QAction::triggered, this, &Form1::mnuViewProbePort_Click);
    connect(addMenuItem(mnuView, "mnuViewRouteMonitor", QStringLiteral("Route &Monitor")),
            &QAction::triggered, this, &Form1::mnuViewRouteMonitor_Click);

    QMenu* mnuHelp = menu(menuBar(), "mnuHelp", QStringLiteral("&Help"));
    connect(addMenuItem(mnuHelp, "mnuHelpLoggedIn", QStringLiteral("Logged In User")),
            &QAction::triggered, this, &Form1::mnuHelpLoggedIn_Click);
    separator(mnuHelp, "Mnuline2");
    QMenu* mnuHelpAbout = menu(mnuHelp, "mnuHelpAbout", QStringLiteral("About"));
    connect(addMenuItem(mnuHelpAbout, "mnuHelpAboutTraceRoute", QStringLiteral("Trace Route")),
            &QAction::triggered, this, &Form1::mnuHelpAboutTraceRoute_Click);
}

void Form1::addProgramKeys() {
    // Ctrl+Q and F1 act in every window of the program; a modal box holds them back.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &Form1::mnuFileExit_Click);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &Form1::showManual);
    // Escape stops a running trace, as Stop does (Stop is disabled while none runs).
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, cmdStop, &QPushButton::click);
}

void Form1::Form_Load() {
    for (const char* host : app::kPresetHosts) Combo1->addItem(QString::fromLatin1(host));
    Combo1->setCurrentIndex(1);
    Text1->clear();
    Text4->clear();
    ui::setTextTabStops(Text4, {});
    ui::setTextTabStops(Text4, {30, 54, 105, 182});
    Text4->viewport()->update();
    Combo1->setFocus(Qt::OtherFocusReason);
}

void Form1::TraceRT() {
    hopNames_.traceStarted();
    hopLines_.clear();
    waitingNames_.clear();
    mnuFileSaveReport->setEnabled(false);
    mnuEditCopyReport->setEnabled(false);
    driver_->TraceRT();
    enableReportCommands();
    // The trace's last lines are painted first (that paint is posted at low priority), and its
    // hops' names are asked for and added right after it: lookup threads at work during the
    // paint would slow it.
    QCoreApplication::postEvent(this, new QEvent(kTracePainted), Qt::LowEventPriority - 1);
}

bool Form1::event(QEvent* event) {
    if (event->type() != kTracePainted) return QMainWindow::event(event);
    hopNames_.lookUpNewHops();
    addWaitingNames();
    return true;
}

void Form1::Command1_Click() {
    // Disabling the focused button moves the focus on, to Stop once Stop is enabled: the next
    // Return stops the trace.
    cmdStop->setEnabled(true);
    Command1->setEnabled(false);
    // Probes answered faster than a screen shows need no paint each.
    repaints_->hold();
    TraceRT();
    repaints_->release();
    Command1->setEnabled(true);
    // Stop, where the trace moved the focus or where the user pressed it, hands the focus to
    // Trace Route before it is disabled, so the next Return traces again and the focus visits no
    // other control on its way; a focus the user put elsewhere stays there.
    if (focusWidget() == cmdStop) Command1->setFocus(Qt::OtherFocusReason);
    cmdStop->setEnabled(false);
    prepareNextTrace();
}

void Form1::prepareNextTrace() {
    // A moment later, once the window has painted: starting a helper or a lookup thread then
    // delays no trace and no paint.
    QTimer::singleShot(std::chrono::milliseconds(50), this, [this] {
        services_.echo.prepare();
        services_.resolver.prepare();
        hopNames_.prepare();
    });
}

void Form1::cmdStop_Click() {
    driver_->stop();
    hopNames_.traceStopped();
}

void Form1::mnuViewHopNames_Click(bool checked) {
    QSettings().setValue(hopNamesSetting(), checked);
    hopNames_.show(checked);
}

void Form1::useProbing(const trace::Probing& probing) {
    driver_->setProbing(probing);
    const auto method = static_cast<int>(probing.method);
    for (QAction* item : findChild<QMenu*>(QStringLiteral("mnuViewProbe"))->actions())
        if (item->isCheckable()) item->setChecked(item->data().toInt() == method);
    // ICMP has no port.
    mnuViewProbePort->setEnabled(probing.method != probe::ProbeMethod::Icmp);
}

void Form1::mnuViewProbe_Click(QAction* item) {
    const auto method = static_cast<probe::ProbeMethod>(item->data().toInt());
    QSettings settings;
    settings.setValue(probeMethodSetting(), QString::fromLatin1(probe::methodWord(method)));
    useProbing(savedProbing());
    // The helper started ahead for the next trace sends the method it was started for alone.
    prepareNextTrace();
}

void Form1::mnuViewProbePort_Click() {
    const trace::Probing probing = driver_->probing();
    // Window-modal and not waited for: traces and the other windows go on meanwhile.
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgProbePort"));
    ui::useDesignFont(dialog);
    dialog->setWindowTitle(QStringLiteral("Port"));
    dialog->setLabelText(QStringLiteral("Destination port of the %1:")
                             .arg(probing.method == probe::ProbeMethod::Udp
                                      ? QStringLiteral("UDP datagrams")
                                      : QStringLiteral("TCP SYNs")));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setIntRange(1, 65535);
    dialog->setIntValue(probing.port);
    connect(dialog, &QInputDialog::intValueSelected, this,
            [this, method = probing.method](int port) {
                QSettings().setValue(probePortSetting(method), port);
                // Chosen for a method no longer chosen, it waits for that method's next turn.
                if (driver_->probing().method == method) useProbing(savedProbing());
            });
    dialog->open();
}

void Form1::enableReportCommands() {
    const bool traced = !driver_->running() && driver_->report().rounds > 0;
    mnuFileSaveReport->setEnabled(traced);
    mnuEditCopyReport->setEnabled(traced);
}

void Form1::mnuViewRouteMonitor_Click() {
    ui::openToolWindow(routeMonitor_, [this] {
        return new frmRouteMonitor(
            {services_.resolver, services_.monitorEcho, services_.monitorNames},
            Combo1->currentText(), driver_->probing());
    });
}

void Form1::mnuFileSaveReport_Click() { trace::saveReportAs(this, driver_->report()); }

void Form1::mnuEditCopyReport_Click() { trace::copyReport(driver_->report()); }

void Form1::mnuFileExit_Click() {
    // Abandon a running trace on the spot; every window goes with the program.
    driver_->stop();
    QApplication::closeAllWindows();
    QApplication::exit(0);
}

void Form1::showManual() {
    ManualWindow* manual = ui::openToolWindow(manual_, [] { return new ManualWindow; });
    // Pressed again, F1 brings it back to the front.
    manual->raise();
    manual->activateWindow();
}

void Form1::mnuHelpAboutTraceRoute_Click() {
    ui::openToolWindow(aboutTraceRoute_, [] { return new AboutTraceRoute; });
}

void Form1::mnuFileMXQuery_Click() {
    ui::openToolWindow(mxQuery_, [this] { return new frmMXQuery(services_.mxQuery); });
}

void Form1::mnuFileConnectionStatus_Click() {
    ui::openToolWindow(connectionStatus_,
                       [this] { return new connectionStatus(services_.connectedState); });
}

void Form1::mnuFileValidateUser_Click() {
    ui::openToolWindow(findUser_, [this] {
        return new frmFindUser(services_.accounts.lookup, services_.accounts.names);
    });
}

void Form1::mnuFileGetTime_Click() {
    ui::openToolWindow(remoteTime_, [this] { return new frmRemoteTime(services_.accounts.time); });
}

void Form1::mnuFileLoggedInUsers_Click() {
    ui::openToolWindow(showAllLoggedIn_,
                       [this] { return new frmShowAllLoggedIn(services_.accounts.users); });
}

void Form1::mnuHelpLoggedIn_Click() {
    ui::messageSink().show(accounts::loggedInUserText(services_.accounts.names),
                           accounts::kLoggedInUserTitle, core::MessageIcon::Information);
}

void Form1::closeEvent(QCloseEvent* event) {
    driver_->stop();
    event->accept();
}

std::string Form1::hostText() const { return Combo1->currentText().toStdString(); }
std::string Form1::text1() const { return Text1->text().toStdString(); }
void Form1::setText1(const std::string& text) { Text1->setText(QString::fromStdString(text)); }
void Form1::setText2(const std::string& text) {
    // Each trace writes the "1" it already shows: no repaint of the frame and labels around it.
    const QString value = QString::fromStdString(text);
    if (Text2->text() != value) Text2->setText(value);
}
std::string Form1::text3() const { return Text3->text().toStdString(); }
void Form1::setText3(const std::string& text) { Text3->setText(QString::fromStdString(text)); }
void Form1::setText4(const std::string& text) { Text4->setPlainText(ui::toDisplay(text)); }

void Form1::appendText4(const std::string& text) {
    QScrollBar* bar = Text4->verticalScrollBar();
    if (!follow_.report) {
        follow_.report = true;
        follow_.reportEnd = bar->value() == bar->maximum() ? bar->maximum() : -1;
    }
    QTextDocument* doc = Text4->document();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    const int from = end.position();
    {
        // Laying a line out (shaping it) is most of what a probe's answer costs the window before
        // the next request: while painting waits for its frame, the report hears of its new size
        // only then, and lays the new lines out there, once the next probe is on its way.
        const QSignalBlocker later(repaints_->held() ? doc->documentLayout() : nullptr);
        // One edit, so the new lines are laid out once, and keep their shaped glyphs for every
        // later repaint instead of being shaped again each time.
        end.beginEditBlock();
        end.insertText(ui::toDisplay(text));
        for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next())
            b.layout()->setCacheEnabled(true);
        end.endEditBlock();
    }
    if (repaints_->held()) {
        // What is new is repainted at the frame, once its lines are laid out and their place is
        // known: the lines above stay as they were painted.
        if (!follow_.reportSize) follow_.newFrom = QTextCursor(doc->findBlock(from));
        follow_.reportSize = true;
        repaints_->request();
    } else {
        followTheEnds();
    }
}

void Form1::layOutWhileAnswerIsDue() {
    // The list lays its entries out on the event loop's next turn, which would be the yield
    // after the answer, before the next probe.
    if (follow_.list) List1->doItemsLayout();
    if (!follow_.reportSize) return;
    QAbstractTextDocumentLayout* layout = Text4->document()->documentLayout();
    // The report hears of its size at the frame, as it would have if the lines had waited.
    const QSignalBlocker later(layout);
    QTextBlock block = Text4->document()->findBlockByNumber(
        std::max(follow_.newFrom.blockNumber(), follow_.laidOut));
    for (; block.isValid(); block = block.next()) layout->blockBoundingRect(block);
    follow_.laidOut = Text4->document()->blockCount() - 1;
}

void Form1::appendHopLine(const std::string& line, const core::IpAddress& address) {
    appendText4(line);
    // The line's break began the empty block that ends the report.
    const QTextBlock written = Text4->document()->lastBlock().previous();
    hopLines_.push_back({QTextCursor(written), written.text()});
    hopNames_.hopReported(address);
}

void Form1::hopNamed(std::size_t hop, const core::IpAddress& address, const std::string& name) {
    driver_->report().hostNamed(address, name);
    waitingNames_.push_back({hop, QString::fromStdString(trace::hopNameText(name))});
    // During a trace they wait for the window's next frame, which this asks for.
    if (driver_->running())
        Text4->viewport()->update();
    else
        addWaitingNames();
}

void Form1::addWaitingNames() {
    if (waitingNames_.empty()) return;
    QTextCursor edit(Text4->document());
    edit.beginEditBlock();
    for (const WaitingName& name : waitingNames_) {
        if (name.hop >= hopLines_.size()) continue;
        HopLine& line = hopLines_[name.hop];
        // The cursor moves with the edits around it: the line is found wherever it has gone, and
        // left alone once the user has changed it.
        const QTextBlock block = line.start.block();
        if (line.start.positionInBlock() != 0 || block.text() != line.text) continue;
        edit.setPosition(block.position() + block.length() - 1);
        edit.insertText(name.text);
        line.text = block.text();
    }
    edit.endEditBlock();
    waitingNames_.clear();
}

void Form1::clearList1() { List1->clear(); }

void Form1::addList1(const std::string& item) {
    List1->addItem(QString::fromStdString(item));
    follow_.list = true;
    if (!repaints_->held()) followTheEnds();
}

void Form1::followTheEnds() {
    QScrollBar* bar = Text4->verticalScrollBar();
    if (follow_.reportSize) {
        // A bar at the end it knew, which the user may just have scrolled back to, is at the end.
        if (bar->value() == bar->maximum()) follow_.reportEnd = bar->value();
        QAbstractTextDocumentLayout* layout = Text4->document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }
    // The report follows its end unless the user has scrolled away from it.
    if (follow_.report && follow_.reportEnd >= 0 && bar->value() == follow_.reportEnd)
        bar->setValue(bar->maximum());
    if (follow_.reportSize) {
        // From the first new line on, or the whole view when it shows none of the older ones;
        // finding the place of a line above the view would lay out every line in between.
        QWidget* view = Text4->viewport();
        const bool olderShown =
            follow_.newFrom.blockNumber() > Text4->cursorForPosition(QPoint(0, 0)).blockNumber();
        const int top = olderShown ? Text4->cursorRect(follow_.newFrom).top() : 0;
        if (top < view->height()) view->update(0, top, view->width(), view->height() - top);
    }
    if (follow_.list) List1->scrollToBottom();
    follow_ = {};
}

void Form1::yield() {
    if (repaints_->held())
        repaints_->yield();
    else
        QCoreApplication::processEvents();
}

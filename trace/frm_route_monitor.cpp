// The route monitor's window: its controls, the rounds' timer and the helper's answers, and the
// table and chart painted at most once a frame, and not at all while the window is hidden.
#include "trace/frm_route_monitor.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/host_resolver.h"
#include "core/name_lookups.h"
#include "trace/hop_chart.h"
#include "trace/hop_names.h"
#include "trace/module1.h"
#include "trace/monitor_table_model.h"
#include "trace/report_commands.h"
#include "ui/accessible_names.h"
#include "ui/checkable_menu.h"
#include "ui/desktop_keys.h"
#include "ui/message_box.h"
#include "ui/twips.h"

namespace {

// Drives a window that probes a route in repeating rounds and shows each hop's figures. Start
// resolves the typed host, starts the monitor and sends the first round; after that a one-shot
// timer and the sender's descriptor feed the monitor through advanceRounds and collectOutcomes.
// Either path reports new figures to changed(), which leads to one showFigures per frame, or marks
// the window stale while it is hidden. When the monitor stops running, ended() takes down the
// timer and the notifier. starting_ and stopRequested_ carry a Stop or a close into a Start that
// is still waiting.
constexpr const char* kCaption = "Route Monitor";
// A frame of the screen: the table and the chart are painted at most this often.
constexpr std::chrono::milliseconds kFrame{16};

}  // namespace

// The order of the steps matters: the table in buildControls needs model_, buildMenus hangs its
// bar on the layout that buildControls makes, and enableControls touches both the buttons and the
// menu actions.
frmRouteMonitor::frmRouteMonitor(trace::RouteMonitorServices services, const QString& address,
                                 const trace::Probing& probing, QWidget* parent)
    : ui::ToolWindow(parent),
      services_(std::move(services)),
      probing_(probing),
      monitor_(services_.sender),
      wait_(this) {
    setObjectName(QStringLiteral("frmRouteMonitor"));
    setWindowTitle(QString::fromLatin1(kCaption));
    ui::useDesignFont(this);
    model_ = new trace::MonitorTableModel(monitor_, this);
    buildControls();
    buildMenus();
    // Each shot covers one wait only; advanceRounds sets the next from the time the monitor
    // returns.
    rounds_.setSingleShot(true);
    // Qt's default coarse timer may be off by 5%, which is 50 ms on a one-second interval.
    rounds_.setTimerType(Qt::PreciseTimer);
    connect(&rounds_, &QTimer::timeout, this, &frmRouteMonitor::advanceRounds);
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, &frmRouteMonitor::showFigures);
    txtAddress->setText(address);
    enableControls();
    resize(900, 720);
    ui::useToolWindowKeys(this, nullptr);
    ui::showModeless(this, txtAddress);
}

frmRouteMonitor::~frmRouteMonitor() {
    monitor_.stop();
    // No name may come to a window that has gone.
    services_.names.abandon();
}

void frmRouteMonitor::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    lblAddress = new QLabel(QStringLiteral("&Address:"), this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    txtAddress = new QLineEdit(this);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    lblInterval = new QLabel(QStringLiteral("&Interval (s):"), this);
    lblInterval->setObjectName(QStringLiteral("lblInterval"));
    txtInterval = new QDoubleSpinBox(this);
    txtInterval->setObjectName(QStringLiteral("txtInterval"));
    txtInterval->setDecimals(1);
    txtInterval->setSingleStep(0.1);
    // The box counts in seconds, so the monitor's shortest interval is converted to give the lower
    // bound; the upper one is an hour.
    txtInterval->setRange(std::chrono::duration<double>(trace::kShortestInterval).count(), 3600.0);
    txtInterval->setValue(1.0);
    cmdStart = new QPushButton(QStringLiteral("&Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStop = new QPushButton(QStringLiteral("S&top"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdReset = new QPushButton(QStringLiteral("&Reset"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    controls->addWidget(lblAddress);
    controls->addWidget(txtAddress, 1);
    controls->addWidget(lblInterval);
    controls->addWidget(txtInterval);
    controls->addWidget(cmdStart);
    controls->addWidget(cmdStop);
    controls->addWidget(cmdReset);
    layout->addLayout(controls);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(lblStatus);

    auto* split = new QSplitter(Qt::Vertical, this);
    grdHops = new QTableView(split);
    grdHops->setObjectName(QStringLiteral("grdHops"));
    grdHops->setModel(model_);
    grdHops->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHops->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHops->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHops->verticalHeader()->hide();
    // A line of text per row, as a report's.
    grdHops->verticalHeader()->setDefaultSectionSize(grdHops->fontMetrics().height() + 6);
    // Widths fixed once, wide enough for their figures: sized to their contents, the columns
    // would measure every cell again at every round.
    QHeaderView* columns = grdHops->horizontalHeader();
    const QFontMetrics metrics = grdHops->fontMetrics();
    // The choice of sample text leans on the order of the model's columns: those up to Recv get
    // room for whole numbers, those after it for two decimals. A heading wider than its sample
    // wins, and 16 pixels are added as margin.
    for (int c = 0; c < trace::MonitorTableModel::Columns; ++c) {
        const QString widest = c == trace::MonitorTableModel::Hop    ? QStringLiteral("000")
                               : c <= trace::MonitorTableModel::Recv ? QStringLiteral("0000000")
                                                                     : QStringLiteral("0000.00");
        const QString heading = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        columns->resizeSection(
            c,
            std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(heading)) + 16);
    }
    columns->setSectionResizeMode(trace::MonitorTableModel::Host, QHeaderView::Stretch);
    grdHops->setAccessibleName(QStringLiteral("Hops"));
    grdHops->setTabKeyNavigation(false);
    chtHop = new trace::HopChart(monitor_, split);
    chtHop->setObjectName(QStringLiteral("chtHop"));
    split->addWidget(grdHops);
    split->addWidget(chtHop);
    split->setChildrenCollapsible(false);
    split->setSizes({300, 340});
    layout->addWidget(split, 1);

    ui::labelWith(txtAddress, lblAddress);
    ui::labelWith(txtInterval, lblInterval);
    connect(cmdStart, &QPushButton::clicked, this, &frmRouteMonitor::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmRouteMonitor::cmdStop_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmRouteMonitor::cmdReset_Click);
    ui::pressOnReturn(txtAddress, cmdStart);
    ui::useDesktopKeys(this);
    // The selection model exists only once setModel has run, so this connection has to come after
    // it.
    connect(grdHops->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Losing the current row is not a choice by the user: selectedTtl_ keeps its
                // value, so that the hop can be selected again.
                if (!current.isValid()) return;
                selectedTtl_ = model_->ttlOfRow(current.row());
                chtHop->showTtl(shownTtl());
            });
    // The model starts afresh when hops come and go: the chosen hop stays chosen.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Qt calls slots in the order they were connected. The view connected its own reset in
        // setModel, so the old selection is already cleared when the row is selected here. The row
        // is looked up by TTL because row numbers may shift.
        const int row = model_->rowOfTtl(selectedTtl_);
        if (selectedTtl_ && row >= 0) grdHops->selectRow(row);
    });
    QWidget* order[] = {txtAddress, txtInterval, cmdStart, cmdStop, cmdReset, grdHops};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Needs the layout made by buildControls, since the menu bar is attached to it.
void frmRouteMonitor::buildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    layout()->setMenuBar(bar);
    auto menu = [bar](const char* name, const QString& caption) {
        auto* m = new QMenu(caption, bar);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [this](QMenu* m, const char* name, const QString& caption) {
        auto* action = new QAction(caption, m);
        action->setObjectName(QString::fromLatin1(name));
        m->addAction(action);
        return action;
    };
    QMenu* mnuFile = menu("mnuFile", QStringLiteral("&File"));
    // addMenu returns the menu's action on the bar, which is given the same object name as the
    // menu itself.
    bar->addMenu(mnuFile)->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSaveReport = item(mnuFile, "mnuFileSaveReport", QStringLiteral("Save Report &As..."));
    mnuFileSaveReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(mnuFileSaveReport, &QAction::triggered, this,
            &frmRouteMonitor::mnuFileSaveReport_Click);
    mnuFile->addSeparator();
    connect(item(mnuFile, "mnuFileClose", QStringLiteral("&Close")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* mnuEdit = menu("mnuEdit", QStringLiteral("&Edit"));
    bar->addMenu(mnuEdit)->setObjectName(QStringLiteral("mnuEdit"));
    mnuEditCopyReport = item(mnuEdit, "mnuEditCopyReport", QStringLiteral("&Copy Report"));
    mnuEditCopyReport->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(mnuEditCopyReport, &QAction::triggered, this,
            &frmRouteMonitor::mnuEditCopyReport_Click);

    QMenu* mnuView = menu("mnuView", QStringLiteral("&View"));
    ui::announceCheckableItems(mnuView);
    bar->addMenu(mnuView)->setObjectName(QStringLiteral("mnuView"));
    mnuViewHopNames = item(mnuView, "mnuViewHopNames", QStringLiteral("Hop &Names"));
    mnuViewHopNames->setCheckable(true);
    // As the main window has it when the monitor opens.
    mnuViewHopNames->setChecked(QSettings().value(QStringLiteral("View/HopNames"), false).toBool());
    // Triggered fires on the user's choice but not on setChecked, so the state read above starts
    // no lookup; showFigures does that once there are hosts. A change made here is not written
    // back to the setting.
    connect(mnuViewHopNames, &QAction::triggered, this, &frmRouteMonitor::mnuViewHopNames_Click);
}

// Runs in two phases: a wait in which the host is resolved and the monitor started, then the
// set-up of the notifier and the first round. Events are handled during the wait, so Stop and
// close can come in the middle; starting_ keeps a second Start out, and stopRequested_ records
// that the first should be given up.
void frmRouteMonitor::cmdStart_Click() {
    if (starting_ || monitor_.running()) return;
    starting_ = true;
    stopRequested_ = false;
    enableControls();
    const std::string typed = txtAddress->text().toStdString();
    trace::MonitorSettings settings;
    // Rounded rather than cut, so that a binary fraction just under the typed value does not lose
    // a millisecond: 1.5 s gives 1500 ms.
    settings.interval = std::chrono::milliseconds(std::lround(txtInterval->value() * 1000));
    settings.probing = probing_;
    std::string why;
    bool started = false;
    const bool alive = wait_.run([&](core::FdWaiter& waiter) {
        resolving_ = &waiter;
        const auto resolved = trace::Module1::ResolveHostText(services_.resolver, typed, waiter);
        resolving_ = nullptr;
        // Leaves started false and why empty, so the code below puts the controls back without a
        // message.
        if (resolved.cancelled || stopRequested_) return;
        trace::ReportTarget target{typed, std::nullopt};
        // A host without an address still goes to start() with target.address empty, and start()
        // can put its reason into why.
        if (!resolved.text.empty()) target.address = core::parseIpAddress(resolved.text);
        started = monitor_.start(target, settings, services_.clock(), why);
    });
    // Closed meanwhile: the window may be gone.
    if (!alive) return;
    // Members may be touched again only from here on, after the check that the window is still
    // alive.
    starting_ = false;
    // Stop may have come after the check inside the wait, while start() was under way; the run is
    // then ended before its first round.
    if (started && stopRequested_) monitor_.stop();
    if (!monitor_.running()) {
        enableControls();
        changed();
        if (!stopRequested_ && !why.empty())
            ui::messageSink().show(why, kCaption, core::MessageIcon::None);
        return;
    }
    // A new run forgets the hop chosen in the last one, so the chart follows the target again.
    selectedTtl_ = 0;
    // A negative descriptor means there is nothing to watch; the rounds' timer then drives the
    // monitor without a notifier.
    if (const int fd = services_.sender.outcomeFd(); fd >= 0) {
        outcomes_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(outcomes_, &QSocketNotifier::activated, this, &frmRouteMonitor::collectOutcomes);
    }
    enableControls();
    // The first round goes out at once instead of after an interval, and this call also sets the
    // timer for the next.
    advanceRounds();
}

// During a Start it only sets the flag and breaks off whatever is being waited for; cmdStart_Click
// then unwinds and restores the controls itself. resolving_ is set only during the lookup, so past
// that point cancelling the sender is what counts. With a run under way, the monitor is stopped
// and ended() cleans up.
void frmRouteMonitor::cmdStop_Click() {
    if (starting_) {
        stopRequested_ = true;
        if (resolving_) resolving_->cancel();
        services_.sender.cancel();
        return;
    }
    if (!monitor_.running()) return;
    monitor_.stop();
    ended();
}

// The rounds' timer is left alone, so the next round comes when it was due anyway.
void frmRouteMonitor::cmdReset_Click() {
    monitor_.reset();
    changed();
}

void frmRouteMonitor::mnuFileSaveReport_Click() { trace::saveReportAs(this, monitor_.snapshot()); }

void frmRouteMonitor::mnuEditCopyReport_Click() { trace::copyReport(monitor_.snapshot()); }

void frmRouteMonitor::mnuViewHopNames_Click(bool checked) {
    if (!checked) {
        // The names shown so far stay; those on their way are given up.
        services_.names.abandon();
        // Forgetting which addresses were asked for lets a later tick of the menu item ask for all
        // of them again, including the lookups given up here.
        named_.clear();
        return;
    }
    lookUpNewHosts();
}

// The monitor may end inside advance(), so running() is asked again before another shot is set.
void frmRouteMonitor::advanceRounds() {
    if (!monitor_.running()) return;
    const core::Clock::time_point next = monitor_.advance(services_.clock());
    changed();
    if (monitor_.running())
        schedule(next);
    else
        ended();
}

void frmRouteMonitor::collectOutcomes() {
    // Drops a notification that is delivered after the run has ended.
    if (!monitor_.running()) return;
    monitor_.collect(services_.clock());
    changed();
    // The monitor may have ended (its helper gone); else the next check is due as it was.
    if (!monitor_.running()) ended();
}

// Rounded up, because a shot cut to whole milliseconds would come before the round is due: 12.3 ms
// becomes 13. An overdue time gives 0 and fires at the next turn of the event loop. Long waits are
// cut to a minute: with an interval of 3600 s, advanceRounds wakes after 60 s and asks the monitor
// again.
void frmRouteMonitor::schedule(core::Clock::time_point next) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - services_.clock());
    rounds_.start(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60000));
}

// The common end of a run, whether by Stop, in advance() or in collect(); the monitor has already
// stopped running when it is called.
void frmRouteMonitor::ended() {
    rounds_.stop();
    if (outcomes_) {
        outcomes_->setEnabled(false);
        // collectOutcomes can lead here from the notifier's own signal, so deleting it at once
        // would destroy the sender of a signal still being delivered. Disabling it first keeps it
        // silent until it goes.
        outcomes_->deleteLater();
        outcomes_ = nullptr;
    }
    enableControls();
    changed();
    // Only a run that could not start or that failed is announced; other ends, such as the user's
    // Stop, pass without a message.
    const trace::ReportEnd& end = monitor_.report().end;
    if (!end.reason.empty() &&
        (end.kind == trace::EndKind::NotStarted || end.kind == trace::EndKind::Failed))
        ui::messageSink().show(end.reason, kCaption, core::MessageIcon::None);
}

// Stop is enabled during the lookup too, so that it can be broken off. Saving and copying need at
// least one round and stay possible after the run, while Reset also needs the run to be going on.
void frmRouteMonitor::enableControls() {
    const bool busy = starting_ || monitor_.running();
    txtAddress->setEnabled(!busy);
    txtInterval->setEnabled(!busy);
    cmdStart->setEnabled(!busy);
    cmdStop->setEnabled(busy);
    const bool figures = monitor_.report().rounds > 0;
    cmdReset->setEnabled(monitor_.running() && figures);
    mnuFileSaveReport->setEnabled(figures);
    mnuEditCopyReport->setEnabled(figures);
}

// Qt still counts a minimized window as visible, hence the second test.
bool frmRouteMonitor::hidden() const { return !isVisible() || isMinimized(); }

void frmRouteMonitor::changed() {
    if (hidden()) {
        stale_ = true;
        return;
    }
    // A running frame is not restarted, so a steady stream of changes cannot put the painting off:
    // changes at 0, 5 and 12 ms are shown together at about 16 ms.
    if (!frame_.isActive()) frame_.start(kFrame);
}

// The user's hop comes first, then the monitor's end TTL, then the last hop known. With nothing
// chosen, no end TTL yet and hops up to 7, the chart shows 7; with no hops it gets 0, for which it
// draws no title.
int frmRouteMonitor::shownTtl() const {
    if (selectedTtl_) return selectedTtl_;
    const auto& hops = monitor_.report().hops;
    if (monitor_.endTtl()) return monitor_.endTtl();
    return hops.empty() ? 0 : hops.back().ttl;
}

void frmRouteMonitor::showFigures() {
    // The window may have been hidden or minimized since changed() started the frame.
    if (hidden()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    // The model has to be refreshed before rowOfTtl is asked, or the chosen hop would be checked
    // against the old rows.
    model_->refresh();
    // A hop chosen earlier may be gone (a reset, a shorter path): the target's is shown then.
    if (selectedTtl_ && model_->rowOfTtl(selectedTtl_) < 0) selectedTtl_ = 0;
    chtHop->showTtl(shownTtl());
    // showTtl returns early when the TTL is unchanged, so new samples of the same hop need this
    // redraw.
    chtHop->redraw();
    const trace::TraceReport& report = monitor_.report();
    QString status;
    if (monitor_.running() && report.target.address) {
        status =
            QStringLiteral("Round %1 to %2")
                .arg(report.rounds)
                .arg(QString::fromStdString(trace::Module1::AddressToText(*report.target.address)));
        if (!monitor_.unsent().empty())
            status += QStringLiteral(": the probes cannot be sent (%1)")
                          .arg(QString::fromStdString(monitor_.unsent()));
    } else if (report.rounds > 0) {
        status = QStringLiteral("Stopped after %1 round%2.")
                     .arg(report.rounds)
                     .arg(report.rounds == 1 ? QString() : QStringLiteral("s"));
    }
    lblStatus->setText(status);
    // The first round counted makes the report and Reset available, so the controls follow the
    // figures.
    enableControls();
    lookUpNewHosts();
}

// Runs after every paint, so named_ is what limits it to one request per address, even for a host
// seen at several hops or one whose name never comes.
void frmRouteMonitor::lookUpNewHosts() {
    if (!mnuViewHopNames->isChecked()) return;
    for (const trace::ReportHop& hop : monitor_.report().hops) {
        for (const trace::ReportHost& host : hop.hosts) {
            if (std::find(named_.begin(), named_.end(), host.address) != named_.end()) continue;
            // Noted before the request, so that neither the answer nor the repaint it causes can
            // ask for the same address again.
            named_.push_back(host.address);
            services_.names.lookUp(host.address, trace::kHopNameBound,
                                   [this, address = host.address](const std::string& name) {
                                       // The address is captured by value because the hop list may
                                       // have changed by the time the name arrives; the
                                       // destructor's abandon() keeps this callback from outliving
                                       // the window.
                                       monitor_.hostNamed(address, name);
                                       changed();
                                   });
        }
    }
}

void frmRouteMonitor::closeEvent(QCloseEvent* event) {
    // Closing while the host is looked up or the helper starts would destroy the window under
    // Start: the wait ends, and the window closes once Start has unwound.
    if (wait_.deferClose()) {
        // Makes cmdStart_Click skip the start, or stop a monitor that has just started.
        stopRequested_ = true;
        services_.sender.cancel();
        event->ignore();
        return;
    }
    monitor_.stop();
    event->accept();
}

// Qt marks the widget visible before this event, so changed() can start a frame here. If the
// window is shown minimized, stale_ stays set until it is restored.
void frmRouteMonitor::showEvent(QShowEvent* event) {
    ui::ToolWindow::showEvent(event);
    if (stale_) changed();
}

void frmRouteMonitor::changeEvent(QEvent* event) {
    ui::ToolWindow::changeEvent(event);
    // Minimizing arrives here as well; changed() then finds the window hidden and just leaves
    // stale_ set.
    if (event->type() == QEvent::WindowStateChange && stale_) changed();
}

// The trace's fields as a command line has them, its names, and its document.
#include "app/trace_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/interrupt_waiter_linux.h"
#include "app/json_loader_linux.h"
#include "app/posted_work_linux.h"
#include "app/program_files_linux.h"
#include "core/host_resolver.h"
#include "core/message_sink.h"
#include "core/reverse_resolver.h"
#include "core/socket_library.h"
#include "core/threaded_name_lookups.h"
#include "trace/direct_echo_service.h"
#include "trace/hop_names.h"
#include "trace/module1.h"
#include "trace/monitor_runner.h"
#include "trace/probe/privileges.h"
#include "trace/probe_echo_sender.h"
#include "trace/probe_echo_service.h"
#include "trace/route_monitor.h"
#include "trace/trace_driver.h"

namespace app {

namespace {

// The controls the trace writes to, of which only the target (its completion test reads Text1)
// and the hops (for their names) matter here: the document is written from the trace's record.
class CommandFields final : public trace::TraceFields, public trace::HopLines {
  public:
    explicit CommandFields(std::string host) : host_(std::move(host)) {}
    void nameHops(trace::HopNames* names, trace::TraceReport* report) {
        names_ = names;
        report_ = report;
    }

    std::string hostText() const override { return host_; }
    std::string text1() const override { return text1_; }
    void setText1(const std::string& text) override { text1_ = text; }
    void setText2(const std::string&) override {}
    std::string text3() const override { return "32"; }
    void setText3(const std::string&) override {}
    void setText4(const std::string&) override {}
    void appendText4(const std::string&) override {}
    void appendHopLine(const std::string&, const core::IpAddress& address) override {
        if (names_) names_->hopReported(address);
    }
    void clearList1() override {}
    void addList1(const std::string&) override {}
    void yield() override {}
    void hopNamed(std::size_t, const core::IpAddress& address, const std::string& name) override {
        report_->hostNamed(address, name);
    }

  private:
    std::string host_;
    std::string text1_;
    trace::HopNames* names_ = nullptr;
    trace::TraceReport* report_ = nullptr;
};

// The window's message boxes, as lines on standard error.
class ErrorLines final : public core::MessageSink {
  public:
    core::Dismissal show(const std::string& text, const std::string&, core::MessageIcon) override {
        std::string lines = text;
        for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
        std::fprintf(stderr, "ostrelle: %s\n", lines.c_str());
        return core::Dismissal::Button;
    }
};

// Until every name asked of lookups has come or passed its bound, or Ctrl+C.
void awaitNames(const core::NameLookups& lookups, PostedWork& posted, core::FdWaiter& waiter) {
    while (lookups.pending() > 0) {
        const auto waited =
            waiter.waitReadable(posted.fd(), core::Clock::now() + std::chrono::milliseconds(100));
        posted.run();
        if (waited == core::WaitResult::Cancelled) return;
    }
}

// The hop names, looked up as the window's View > Hop Names does once the trace has ended.
class CommandNames {
  public:
    CommandNames(CommandFields& fields, trace::TraceReport& report)
        : lookups_(std::make_shared<core::SystemReverseResolver>(),
                   [this](std::function<void()> work) { posted_.post(std::move(work)); }),
          names_(lookups_, fields) {
        fields.nameHops(&names_, &report);
        names_.show(true);
    }
    void await(core::FdWaiter& waiter) {
        names_.lookUpNewHops();
        awaitNames(lookups_, posted_, waiter);
    }

  private:
    PostedWork posted_;  // outlives the lookups, which post to it
    core::ThreadedNameLookups lookups_;
    trace::HopNames names_;
};

// The names of every host the rounds met, looked up once they have ended.
void nameHosts(trace::RouteMonitor& monitor, core::FdWaiter& waiter) {
    PostedWork posted;  // outlives the lookups, which post to it
    core::ThreadedNameLookups lookups(
        std::make_shared<core::SystemReverseResolver>(),
        [&posted](std::function<void()> work) { posted.post(std::move(work)); });
    std::vector<core::IpAddress> asked;
    for (const trace::ReportHop& hop : monitor.report().hops) {
        for (const trace::ReportHost& host : hop.hosts) {
            if (std::find(asked.begin(), asked.end(), host.address) != asked.end()) continue;
            asked.push_back(host.address);
            lookups.lookUp(host.address, trace::kHopNameBound,
                           [&monitor, address = host.address](const std::string& name) {
                               monitor.hostNamed(address, name);
                           });
        }
    }
    awaitNames(lookups, posted, waiter);
}

// Whether a trace of ICMP probes may go through sockets of its own: where its user may open
// them (root, or a group the system lets open ping sockets) it needs no helper, whose start took
// most of a trace through a LAN. It gains no privilege by this, and gives up what it has once
// they are open, as the helper does, so that no answer is read with them.
bool openOwnSockets(const TraceCommand& command, trace::DirectEchoService& direct) {
    if (command.rounds || command.probing.method != probe::ProbeMethod::Icmp) return false;
    std::string why;
    if (!direct.open(why)) return false;
    if (probe::dropPrivileges(why)) return true;
    direct.close();
    return false;
}

// A single trace, as the window's Trace Route runs it, through direct when it is open: what it
// found, or nothing when it could not start (its reason on standard error).
std::optional<trace::TraceReport> traceOnce(const TraceCommand& command,
                                            trace::DirectEchoService* direct,
                                            InterruptWaiter& waiter, ErrorLines& errors) {
    std::optional<trace::ProbeEchoService> helper;
    trace::EchoService* echo = direct;
    if (!direct) {
        // At once, of the trace's method, so that the trace takes it.
        echo = &helper.emplace(std::vector<std::string>{programFile("ostrelle-probe")}, waiter);
        echo->useProbing(command.probing);
        echo->prepare();
    }
    core::NullSocketLibrary sockets;
    core::SystemHostResolver resolver;
    CommandFields fields(command.host);
    trace::TraceDriver driver(fields, {sockets, resolver, waiter, *echo, errors},
                              command.maxTtl.value_or(trace::kMaxTtl));
    driver.setProbing(command.probing);
    waiter.onInterrupt([&driver] { driver.stop(); });
    std::optional<CommandNames> names;
    if (command.names) names.emplace(fields, driver.report());
    driver.TraceRT();
    if (names) names->await(waiter);
    if (driver.report().end.kind == trace::EndKind::NotStarted) return std::nullopt;
    return driver.report();
}

// Rounds of the route monitor: what they found, or nothing when they could not start.
std::optional<trace::TraceReport> roundsOf(const TraceCommand& command, InterruptWaiter& waiter,
                                           ErrorLines& errors) {
    core::SystemHostResolver resolver;
    const trace::Module1::ResolvedText resolved =
        trace::Module1::ResolveHostText(resolver, command.host, waiter);
    trace::ProbeEchoSender sender({programFile("ostrelle-probe")}, waiter);
    trace::RouteMonitor monitor(sender);
    trace::MonitorSettings settings;
    settings.interval = command.interval;
    settings.rounds = command.rounds;
    settings.maxTtl = command.maxTtl.value_or(trace::kMonitorMaxTtl);
    settings.probing = command.probing;
    trace::ReportTarget target{command.host, std::nullopt};
    if (!resolved.text.empty()) target.address = core::parseIpAddress(resolved.text);
    std::string why;
    // Ctrl+C during the lookup: stopped before the first round, as a trace is.
    if (resolved.cancelled) {
        trace::TraceReport stopped = monitor.report();
        stopped.source = trace::ReportSource::Monitor;
        stopped.target = target;
        stopped.end.kind = trace::EndKind::Stopped;
        stopped.started = stopped.ended = std::chrono::system_clock::now();
        return stopped;
    }
    if (!monitor.start(target, settings, core::Clock::now(), why)) {
        errors.show(why, {}, core::MessageIcon::None);
        return std::nullopt;
    }
    waiter.onInterrupt([&monitor] { monitor.stop(); });
    trace::runRounds(monitor, sender, waiter);
    const trace::ReportEnd& end = monitor.report().end;
    if (!end.reason.empty()) errors.show(end.reason, {}, core::MessageIcon::None);
    if (end.kind == trace::EndKind::NotStarted) return std::nullopt;
    if (command.names) nameHosts(monitor, waiter);
    return monitor.report();
}

bool print(const std::string& document) {
    return std::fwrite(document.data(), 1, document.size(), stdout) == document.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int runTraceCommand(const TraceCommand& command) {
    InterruptWaiter waiter;
    // Before any thread starts, so that the privileges go from every one.
    trace::DirectEchoService direct(waiter);
    const bool own = openOwnSockets(command, direct);
    // What takes longest next, at once: loading Qt for JSON, on a thread while everything else
    // goes on.
    std::optional<JsonLoader> json;
    if (command.format == trace::ReportFormat::Json) json.emplace(programFile("ostrelle-json.so"));
    ErrorLines errors;
    const std::optional<trace::TraceReport> found =
        command.rounds ? roundsOf(command, waiter, errors)
                       : traceOnce(command, own ? &direct : nullptr, waiter, errors);
    if (!found) return 1;
    const trace::TraceReport& report = *found;

    std::string why;
    const trace::JsonWriter writer = json ? json->writer(why) : nullptr;
    if (json && !writer) {
        std::fprintf(stderr, "ostrelle: the JSON writer could not be loaded: %s\n", why.c_str());
        return 1;
    }
    if (!print(trace::reportDocument(report, command.format, writer))) {
        std::fprintf(stderr, "ostrelle: the report could not be written: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace app

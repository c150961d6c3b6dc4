// The trace's fields as a command line has them, its names, and its document.
#include "app/trace_command.h"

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
#include "trace/hop_names.h"
#include "trace/probe_echo_service.h"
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
    // Until every name has come or passed its bound, or Ctrl+C.
    void await(core::FdWaiter& waiter) {
        names_.lookUpNewHops();
        while (lookups_.pending() > 0) {
            const auto waited = waiter.waitReadable(
                posted_.fd(), core::Clock::now() + std::chrono::milliseconds(100));
            posted_.run();
            if (waited == core::WaitResult::Cancelled) return;
        }
    }

  private:
    PostedWork posted_;  // outlives the lookups, which post to it
    core::ThreadedNameLookups lookups_;
    trace::HopNames names_;
};

bool print(const std::string& document) {
    return std::fwrite(document.data(), 1, document.size(), stdout) == document.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int runTraceCommand(const TraceCommand& command) {
    // What takes longest first, at once: loading Qt for JSON, on a thread while everything else
    // goes on, and starting the helper, which is most of what a trace through a LAN takes.
    std::optional<JsonLoader> json;
    if (command.format == trace::ReportFormat::Json) json.emplace(programFile("ostrelle-json.so"));
    InterruptWaiter waiter;
    trace::ProbeEchoService echo({programFile("ostrelle-probe")}, waiter);
    // The helper started now is of the trace's method, so the trace takes it.
    echo.useProbing(command.probing);
    echo.prepare();

    core::NullSocketLibrary sockets;
    core::SystemHostResolver resolver;
    ErrorLines errors;
    CommandFields fields(command.host);
    trace::TraceDriver driver(fields, {sockets, resolver, waiter, echo, errors}, command.maxTtl);
    driver.setProbing(command.probing);
    waiter.onInterrupt([&driver] { driver.stop(); });
    std::optional<CommandNames> names;
    if (command.names) names.emplace(fields, driver.report());

    driver.TraceRT();
    if (names) names->await(waiter);
    const trace::TraceReport& report = driver.report();
    if (report.end.kind == trace::EndKind::NotStarted) return 1;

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

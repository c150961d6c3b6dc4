// Starting the probe helper and reading its first line.
#include "trace/probe_helper.h"

namespace trace {

namespace {

// Launches the probe helper process and judges what the wait for its first line came to. A client
// has startProbeHelper fill a ProbeHelper with the process, the channel that reads from it and the
// method, then reads one line itself and passes the status and text to helperReady. Neither
// function reads a line, so how long to wait, and what becomes of a helper that is not ready,
// stays with the caller. Failures come back as sentences in why.
std::string commandOf(const std::vector<std::string>& argv) {
    std::string name;
    for (const auto& word : argv) name += (name.empty() ? "" : " ") + word;
    return name;
}

}  // namespace

bool startProbeHelper(const std::vector<std::string>& argv, probe::ProbeMethod method,
                      core::FdWaiter& waiter, ProbeHelper& helper, std::string& why) {
    auto command = argv;
    // Icmp adds no option, so the helper then runs with argv as given; another method adds one
    // word to this copy.
    if (method != probe::ProbeMethod::Icmp)
        command.push_back("--method=" + std::string(probe::methodWord(method)));
    auto process = std::make_unique<core::HelperProcess>();
    std::string failure;
    // Its own process group: Ctrl+C in a terminal is the program's to handle (the command line
    // still prints what it found); the helper ends with its input.
    if (!process->start(command, failure, core::HelperProcess::ErrorOutput::Discard,
                        core::HelperProcess::Group::Own)) {
        why = "The ICMP helper could not be started (" + failure + ").";
        return false;
    }
    // helper is untouched until here, so a failed start leaves it as it was. The channel is built
    // while process still owns the object; the move below changes the owner, not the object's
    // address.
    helper.channel = std::make_unique<core::LineChannel>(*process, waiter);
    helper.process = std::move(process);
    helper.method = method;
    return true;
}

HelperReady helperReady(core::LineStatus status, const std::string& line,
                        const std::vector<std::string>& argv, std::string& socketKind,
                        std::string& why) {
    if (status == core::LineStatus::Line) {
        const probe::ReadyReply ready = probe::parseReadyLine(line);
        if (ready.ready) {
            socketKind = ready.socket;
            return HelperReady::Ready;
        }
        // The helper's own words win; the general sentence covers a line that gave no error text.
        why = ready.error.empty()
                  ? "The ICMP helper " + commandOf(argv) + " gave an unexpected answer."
                  : ready.error;
    } else if (status == core::LineStatus::TimedOut) {
        why = "The ICMP helper " + commandOf(argv) + " did not report ready.";
    } else if (status == core::LineStatus::Cancelled) {
        why = "The ICMP helper was stopped before it was ready.";
        // Kept apart from Failed because ProbeEchoService::open retries once after a failure but
        // must give up at once after a cancel.
        return HelperReady::Cancelled;
    } else {
        why = "The ICMP helper " + commandOf(argv) + " ended without reporting ready.";
    }
    return HelperReady::Failed;
}

}  // namespace trace

// The client end of the probe protocol: the helper's first line, then one request and its answer
// per probe.
#include "trace/probe_echo_service.h"

#include <optional>

#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

EchoResult resultOf(const std::optional<probe::ProbeReply>& line) {
    using Kind = probe::ProbeReply::Kind;
    // A line of no known shape, or an "error" for a request the helper could not read, gets
    // the next attempt like a silent hop.
    if (!line || line->kind == Kind::Silent || line->kind == Kind::Refused) return {};
    if (line->kind == Kind::Unsent) return {EchoStatus::Unsent, {}, line->text};
    const EchoReply reply{line->answer.from, line->roundTrip, line->answer.kind, line->answer.mtu};
    return {EchoStatus::Answered, reply, {}};
}

const EchoResult kLost{EchoStatus::Lost, {}, {}};

}  // namespace

ProbeEchoService::ProbeEchoService(std::vector<std::string> argv, core::FdWaiter& waiter,
                                   ProbeTimings timings)
    : argv_(std::move(argv)), waiter_(waiter), timings_(timings) {}

// Each helper's destructor ends it.
ProbeEchoService::~ProbeEchoService() {
    close();
    spare_.channel.reset();
}

void ProbeEchoService::useProbing(const Probing& probing) { probing_ = probing; }

bool ProbeEchoService::open(std::string& why) {
    close();
    why.clear();
    retireSpareOfAnotherMethod();
    openPort_ = probing_.port;
    // The helper started ahead is taken if it is still ready; one that died or refused since it
    // was started is replaced once, on the spot, by a fresh one whose answer stands.
    bool fresh = !spare_.process;
    open_ = std::move(spare_);
    answersSoon_ = true;
    for (;;) {
        if (!open_.process && !start(open_, why)) return false;
        switch (awaitReady(why)) {
            case HelperReady::Ready:
                return true;
            case HelperReady::Cancelled:
                return false;
            case HelperReady::Failed:
                if (fresh) return false;
                fresh = true;
                why.clear();
                break;
        }
    }
}

bool ProbeEchoService::start(Helper& helper, std::string& why) const {
    return startProbeHelper(argv_, probing_.method, waiter_, helper, why);
}

HelperReady ProbeEchoService::awaitReady(std::string& why) {
    std::string line;
    const core::LineStatus status = readLine(line, timings_.startWait);
    const HelperReady ready = helperReady(status, line, argv_, socketKind_, why);
    if (ready != HelperReady::Ready) abandon();
    return ready;
}

EchoResult ProbeEchoService::sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                                      const std::string& data, std::chrono::milliseconds timeout) {
    if (!open_.process) return kLost;
    // The helper fills the data itself: the route trace only ever sends the letter "a".
    const probe::ProbeRequest request{ttl,     destination,  data.size(),
                                      timeout, open_.method, openPort_};
    if (!open_.process->writeLine(probe::requestLine(request))) {
        abandon();
        return kLost;
    }
    const auto sent = core::Clock::now();
    if (whileDue_) whileDue_();
    std::string line;
    const core::LineStatus status = readLine(
        line, timeout + timings_.replyMargin,
        answersSoon_ ? core::Clock::duration(timings_.answerSpin) : core::Clock::duration{});
    answersSoon_ = core::Clock::now() - sent <= timings_.answerSpin;
    if (status == core::LineStatus::Line) return resultOf(probe::parseReplyLine(line));
    // Its answer to this request may still come and would be taken for the next one's.
    abandon();
    return status == core::LineStatus::Cancelled ? EchoResult{EchoStatus::Cancelled, {}, {}}
                                                 : kLost;
}

void ProbeEchoService::close() {
    open_.channel.reset();
    if (open_.process) {
        open_.process->closeInput();
        closed_.push_back(std::move(open_.process));
    }
    socketKind_.clear();
}

void ProbeEchoService::cancel() {
    // Outside our wait there is nothing to abandon, and the waiter may be in someone else's.
    if (waiting_) waiter_.cancel();
}

void ProbeEchoService::prepare() {
    retireSpareOfAnotherMethod();
    for (auto& process : closed_) process->end(timings_.endGrace);
    closed_.clear();
    // A helper that cannot start now is reported when a trace opens.
    std::string ignored;
    if (!spare_.process) start(spare_, ignored);
}

void ProbeEchoService::retireSpareOfAnotherMethod() {
    if (!spare_.process || spare_.method == probing_.method) return;
    // It has opened the sockets of its own method alone; it exits once its input closes.
    spare_.channel.reset();
    spare_.process->closeInput();
    closed_.push_back(std::move(spare_.process));
}

core::LineStatus ProbeEchoService::readLine(std::string& line, core::Clock::duration wait,
                                            core::Clock::duration spin) {
    waiting_ = true;
    const auto now = core::Clock::now();
    const core::LineStatus status = open_.channel->readLine(line, now + wait, now + spin);
    waiting_ = false;
    return status;
}

void ProbeEchoService::abandon() {
    open_.channel.reset();
    if (open_.process) open_.process->end(std::chrono::milliseconds(0));
    open_.process.reset();
    socketKind_.clear();
}

}  // namespace trace

// The client end of the probe protocol: the helper's first line, then one request and its answer
// per probe.
#include "trace/probe_echo_service.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

AnswerKind kindOf(std::uint8_t type) {
    switch (type) {
        case probe::kEchoReply:
            return AnswerKind::EchoReply;
        case probe::kDestinationUnreachable:
            return AnswerKind::Unreachable;
        case probe::kTimeExceeded:
            return AnswerKind::TimeExceeded;
        default:
            return AnswerKind::Other;
    }
}

EchoResult resultOf(const std::optional<probe::ProbeReply>& line) {
    using Kind = probe::ProbeReply::Kind;
    // A line of no known shape, or an "error" for a request the helper could not read, gets
    // the next attempt like a silent hop.
    if (!line || line->kind == Kind::Silent || line->kind == Kind::Refused) return {};
    if (line->kind == Kind::Unsent) return {EchoStatus::Unsent, {}, line->text};
    constexpr std::int64_t maxMs = std::numeric_limits<std::int32_t>::max();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(line->roundTrip);
    const EchoReply reply{line->answer.from, static_cast<std::int32_t>(std::min(ms.count(), maxMs)),
                          kindOf(line->answer.type)};
    return {EchoStatus::Answered, reply, {}};
}

const EchoResult kLost{EchoStatus::Lost, {}, {}};

}  // namespace

ProbeEchoService::ProbeEchoService(std::vector<std::string> argv, core::FdWaiter& waiter,
                                   ProbeTimings timings)
    : argv_(std::move(argv)), waiter_(waiter), timings_(timings) {}

ProbeEchoService::~ProbeEchoService() { close(); }

bool ProbeEchoService::open(std::string& why) {
    close();
    why.clear();
    auto helper = std::make_unique<core::HelperProcess>();
    std::string failure;
    if (!helper->start(argv_, failure)) {
        why = "The ICMP helper could not be started (" + failure + ").";
        return false;
    }
    helper_ = std::move(helper);
    channel_ = std::make_unique<core::LineChannel>(*helper_, waiter_);

    std::string line;
    switch (readLine(line, timings_.startWait)) {
        case core::LineStatus::Line: {
            const probe::ReadyReply ready = probe::parseReadyLine(line);
            if (ready.ready) {
                socketKind_ = ready.pingSocket ? "ping" : "raw";
                return true;
            }
            why = ready.error.empty()
                      ? "The ICMP helper " + helperName() + " gave an unexpected answer."
                      : ready.error;
            endHelper(true);
            return false;
        }
        case core::LineStatus::TimedOut:
            why = "The ICMP helper " + helperName() + " did not report ready.";
            break;
        case core::LineStatus::Cancelled:
            why = "The ICMP helper was stopped before it was ready.";
            break;
        case core::LineStatus::Closed:
        case core::LineStatus::TooLong:
            why = "The ICMP helper " + helperName() + " ended without reporting ready.";
            break;
    }
    endHelper(false);
    return false;
}

EchoResult ProbeEchoService::sendEcho(std::uint32_t destination, std::uint8_t ttl,
                                      const std::string& data, std::chrono::milliseconds timeout) {
    if (!helper_) return kLost;
    // The helper fills the data itself: the route trace only ever sends the letter "a".
    if (!helper_->writeLine(probe::requestLine({ttl, destination, data.size(), timeout}))) {
        endHelper(false);
        return kLost;
    }
    std::string line;
    const core::LineStatus status = readLine(line, timeout + timings_.replyMargin);
    if (status == core::LineStatus::Line) return resultOf(probe::parseReplyLine(line));
    // Its answer to this request may still come and would be taken for the next one's.
    endHelper(false);
    return status == core::LineStatus::Cancelled ? EchoResult{EchoStatus::Cancelled, {}, {}}
                                                 : kLost;
}

void ProbeEchoService::close() { endHelper(true); }

void ProbeEchoService::cancel() {
    // Outside our wait there is nothing to abandon, and the waiter may be in someone else's.
    if (waiting_) waiter_.cancel();
}

core::LineStatus ProbeEchoService::readLine(std::string& line, core::Clock::duration wait) {
    waiting_ = true;
    const core::LineStatus status = channel_->readLine(line, core::Clock::now() + wait);
    waiting_ = false;
    return status;
}

void ProbeEchoService::endHelper(bool idle) {
    channel_.reset();
    if (helper_) helper_->end(idle ? timings_.endGrace : std::chrono::milliseconds(0));
    helper_.reset();
    socketKind_.clear();
}

std::string ProbeEchoService::helperName() const {
    std::string name;
    for (const auto& word : argv_) name += (name.empty() ? "" : " ") + word;
    return name;
}

}  // namespace trace

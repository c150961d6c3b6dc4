// The monitor's rounds: when each is due, how far it probes, and what each outcome adds.
#include "trace/route_monitor.h"

#include <algorithm>

#include "trace/path_end.h"
#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

constexpr const char* kSenderLost =
    "The ICMP helper stopped answering, so the monitor has stopped.";
constexpr const char* kUnsent = "Unable to send the echo request: ";

std::int32_t sampleOf(std::chrono::microseconds roundTrip) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(roundTrip.count(), 0, INT32_MAX));
}

}  // namespace

RouteMonitor::RouteMonitor(EchoSender& sender) : sender_(sender) {}

bool RouteMonitor::start(const ReportTarget& target, const MonitorSettings& settings,
                         Clock::time_point now, std::string& why) {
    stop();
    settings_ = settings;
    settings_.interval = std::max(settings.interval, kShortestInterval);
    settings_.maxTtl = std::clamp(settings.maxTtl, 1, 255);
    report_ = {};
    report_.source = ReportSource::Monitor;
    report_.target = target;
    const probe::ProbeMethod method = settings_.probing.method;
    report_.probe.method = probe::methodWord(method);
    // A SYN carries no data.
    report_.probe.size = method == probe::ProbeMethod::Tcp ? 0 : settings_.packetSize;
    if (method != probe::ProbeMethod::Icmp) report_.probe.port = settings_.probing.port;
    report_.started = std::chrono::system_clock::now();
    report_.end = {EndKind::NotStarted, ""};
    samples_.clear(static_cast<std::size_t>(
        std::chrono::ceil<std::chrono::milliseconds>(kChartSpan) / settings_.interval + 1));
    pending_.clear();
    round_ = 0;
    roundsSent_ = 0;
    endTtl_ = 0;
    endKind_ = EndKind::TtlLimit;
    endMtu_ = 0;
    everSent_ = false;
    unsent_.clear();
    ++changes_;
    if (!target.address) {
        why = "Unable to resolve the host name";
        report_.end.reason = why;
        return false;
    }
    std::string helper;
    sender_.useProbing(settings_.probing);
    if (!sender_.open(helper)) {
        why = "Unable to Open an Icmp File Handle" + (helper.empty() ? "" : "\r\n\r\n" + helper);
        report_.end.reason = why;
        for (std::size_t at; (at = report_.end.reason.find("\r\n")) != std::string::npos;)
            report_.end.reason.erase(at, 1);
        return false;
    }
    running_ = true;
    report_.end = {EndKind::Running, ""};
    nextRound_ = now;
    return true;
}

TraceReport RouteMonitor::snapshot() const {
    TraceReport copy = report_;
    if (running_) copy.ended = std::chrono::system_clock::now();
    return copy;
}

RouteMonitor::Clock::time_point RouteMonitor::advance(Clock::time_point now) {
    if (!running_) return Clock::time_point::max();
    if (!pending_.empty() && now >= pending_.begin()->second.overdue) {
        end(EndKind::Failed, kSenderLost);
        return Clock::time_point::max();
    }
    const auto roundsLeft = [this] {
        return settings_.rounds == 0 || roundsSent_ < settings_.rounds;
    };
    if (roundsLeft() && now >= nextRound_) {
        sendRound(now);
        if (!running_) return Clock::time_point::max();
        // A round late by a whole interval or more (a busy machine) starts the count anew, so no
        // router gets two probes within one interval to make up for it.
        nextRound_ += settings_.interval;
        if (nextRound_ <= now) nextRound_ = now + settings_.interval;
    }
    if (!roundsLeft() && pending_.empty()) {
        end(endTtl_ ? endKind_ : EndKind::TtlLimit, "");
        return Clock::time_point::max();
    }
    Clock::time_point next = roundsLeft() ? nextRound_ : Clock::time_point::max();
    if (!pending_.empty()) next = std::min(next, pending_.begin()->second.overdue);
    return next;
}

void RouteMonitor::sendRound(Clock::time_point now) {
    samples_.beginRound(round_, std::chrono::system_clock::now());
    ++report_.rounds;
    ++roundsSent_;
    const std::size_t size = static_cast<std::size_t>(std::max(settings_.packetSize, 0));
    // The farthest first: the target's probe then crosses a path that has been quiet for an
    // interval, as ping's does. Sent after the others, it found the hosts on its way hot from
    // them, and on a fast path came back some 0.05 ms sooner than ping's.
    for (int ttl = lastTtl(); ttl >= 1; --ttl) {
        const std::uint64_t id = nextId_++;
        if (!sender_.send({id, *report_.target.address, static_cast<std::uint8_t>(ttl), size,
                           settings_.timeout})) {
            end(EndKind::Failed, kSenderLost);
            return;
        }
        pending_[id] = {ttl, round_, now + settings_.timeout + kOutcomeMargin};
    }
    ++round_;
    ++changes_;
}

void RouteMonitor::collect(Clock::time_point) {
    if (!running_) return;
    outcomes_.clear();
    sender_.takeOutcomes(outcomes_);
    for (const TaggedOutcome& outcome : outcomes_) {
        if (outcome.result.status == EchoStatus::Lost) return end(EndKind::Failed, kSenderLost);
        const auto it = pending_.find(outcome.id);
        // Sent before a reset, or beyond the end of the path.
        if (it == pending_.end()) continue;
        const Pending probe = it->second;
        pending_.erase(it);
        settle(probe, outcome.result);
        if (!running_) return;
    }
}

void RouteMonitor::settle(const Pending& probe, const EchoResult& result) {
    if (result.status == EchoStatus::Unsent) {
        // No probe ever left: the destination cannot be probed from here at all.
        if (!everSent_) return end(EndKind::NotStarted, kUnsent + result.unsent);
        // A route that went away may come back: the rounds go on, and say why nothing is sent.
        unsent_ = result.unsent;
        ++changes_;
        return;
    }
    if (result.status != EchoStatus::Answered && result.status != EchoStatus::Silent) return;
    everSent_ = true;
    unsent_.clear();
    ++changes_;
    if (endTtl_ && probe.ttl > endTtl_) return;
    report_.probeSent(probe.ttl);
    if (result.status == EchoStatus::Silent) {
        samples_.record(probe.round, probe.ttl, RoundSamples::kLost);
        return;
    }
    const EchoReply& reply = result.reply;
    const auto& hosts = report_.hops[static_cast<std::size_t>(probe.ttl - 1)].hosts;
    const std::size_t known = hosts.size();
    report_.probeAnswered(probe.ttl, reply.address, reply.roundTrip);
    // A host that answers for the first time gets the name its address was found to have.
    if (hosts.size() > known) {
        for (const auto& [address, name] : names_)
            if (address == reply.address) report_.hostNamed(address, name);
    }
    samples_.record(probe.round, probe.ttl, sampleOf(reply.roundTrip));
    // A UDP or TCP probe is reached by what its destination answers, from whatever address.
    if (reply.kind == AnswerKind::EchoReply ||
        reachesDestination(settings_.probing.method, reply.kind))
        return pathEndsAt(probe.ttl, EndKind::Reached, 0);
    // Every ICMP error but a time exceeded ends the path there, as it ends a trace.
    if (const auto end = errorEnd(reply.kind))
        return pathEndsAt(probe.ttl, *end, *end == EndKind::PacketTooBig ? reply.mtu : 0);
    // A router where the path used to end: it is longer now, and the next round looks as far
    // as it may again.
    if (probe.ttl == endTtl_) endTtl_ = 0;
}

void RouteMonitor::pathEndsAt(int ttl, EndKind kind, std::uint32_t mtu) {
    if (!endTtl_ || ttl <= endTtl_) {
        endKind_ = kind;
        endMtu_ = mtu;
    }
    if (endTtl_ && ttl >= endTtl_) return;
    endTtl_ = ttl;
    // The TTLs beyond only met the end of the path again.
    if (report_.hops.size() > static_cast<std::size_t>(ttl))
        report_.hops.resize(static_cast<std::size_t>(ttl));
    samples_.trimTo(ttl);
}

void RouteMonitor::hostNamed(const core::IpAddress& address, const std::string& name) {
    report_.hostNamed(address, name);
    ++changes_;
    for (auto& [known, kept] : names_)
        if (known == address) return void(kept = name);
    names_.emplace_back(address, name);
}

void RouteMonitor::reset() {
    report_.hops.clear();
    report_.rounds = 0;
    report_.started = std::chrono::system_clock::now();
    samples_.clear(samples_.capacity());
    // Their outcomes belong to the figures that were.
    pending_.clear();
    round_ = 0;
    unsent_.clear();
    ++changes_;
}

void RouteMonitor::stop() {
    if (running_) end(EndKind::Stopped, "");
}

void RouteMonitor::end(EndKind kind, const std::string& reason) {
    running_ = false;
    pending_.clear();
    sender_.close();
    report_.end = {kind, reason, kind == EndKind::PacketTooBig ? endMtu_ : 0};
    report_.ended = std::chrono::system_clock::now();
    ++changes_;
}

}  // namespace trace

// The route monitor: rounds of probes, one per TTL, sent together and matched by their tags,
// with running figures per host in a report and each TTL's last minutes for a chart. Plain
// logic: the caller tells it the time, sends it the sender's outcomes and calls it when due.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/fd_waiter.h"
#include "trace/echo_sender.h"
#include "trace/round_samples.h"
#include "trace/trace_report.h"

namespace trace {

// The highest TTL a round probes while the target has not answered.
inline constexpr int kMonitorMaxTtl = 30;
// What the chart shows, and so what the monitor keeps of each TTL's round trips.
inline constexpr std::chrono::minutes kChartSpan{10};
inline constexpr std::chrono::milliseconds kShortestInterval{100};

struct MonitorSettings {
    std::chrono::milliseconds interval{
        1000};                    // from one round to the next; kShortestInterval at least
    int maxTtl = kMonitorMaxTtl;  // 1..255
    int packetSize = 32;          // data bytes of each probe
    std::chrono::milliseconds timeout{2400};  // a probe unanswered this long is lost
    int rounds = 0;                           // stop after this many; 0: until stopped
    Probing probing{};                        // ICMP echo requests unless told
};

class RouteMonitor {
  public:
    using Clock = core::Clock;
    // Beyond a probe's time-out, which the sender keeps: only a sender that hangs exceeds it.
    static constexpr std::chrono::milliseconds kOutcomeMargin{1000};

    explicit RouteMonitor(EchoSender& sender);

    // Opens the sender and begins the rounds to target.address, the first of them at once. On
    // failure returns false and puts into why what the user is told.
    bool start(const ReportTarget& target, const MonitorSettings& settings, Clock::time_point now,
               std::string& why);
    // Sends the round that is due and ends the monitor when its sender hangs or its rounds are
    // done: when to call it again (time_point::max() once it has ended).
    Clock::time_point advance(Clock::time_point now);
    // Takes in what the sender has received.
    void collect(Clock::time_point now);
    // Ends the rounds; the probes still out are forgotten, and not counted.
    void stop();
    // Starts the figures afresh, the rounds going on.
    void reset();
    // Names every host at address, also those that first answer later (after a reset).
    void hostNamed(const core::IpAddress& address, const std::string& name);

    bool running() const { return running_; }
    // The figures so far; hop names are added to it by whoever looks them up.
    const TraceReport& report() const { return report_; }
    TraceReport& report() { return report_; }
    // The report as a document takes it: while the rounds go on, ended now and still running.
    TraceReport snapshot() const;
    const RoundSamples& samples() const { return samples_; }
    // The TTL at which the path ends (the target answered, or a node said it cannot be
    // reached), 0 while none has.
    int endTtl() const { return endTtl_; }
    // Why the last probe that could not be sent was not; empty when every one was.
    const std::string& unsent() const { return unsent_; }
    // Grows with every change of the figures, so a window knows when to repaint.
    std::uint64_t changes() const { return changes_; }

  private:
    struct Pending {
        int ttl;
        std::uint64_t round;
        Clock::time_point overdue;  // the sender should have told its outcome by then
    };

    void sendRound(Clock::time_point now);
    void settle(const Pending& probe, const EchoResult& result);
    void pathEndsAt(int ttl, EndKind kind, std::uint32_t mtu);
    void end(EndKind kind, const std::string& reason);
    int lastTtl() const { return endTtl_ ? endTtl_ : settings_.maxTtl; }

    EchoSender& sender_;
    MonitorSettings settings_;
    TraceReport report_;
    RoundSamples samples_;
    bool running_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Pending> pending_;  // by id, so the oldest comes first
    std::uint64_t round_ = 0;                   // rounds begun since the figures started
    int roundsSent_ = 0;                        // rounds begun since start
    Clock::time_point nextRound_;
    int endTtl_ = 0;
    EndKind endKind_ = EndKind::TtlLimit;  // how the path ends at endTtl_
    std::uint32_t endMtu_ = 0;             // what a router too small for the probe passes
    std::vector<std::pair<core::IpAddress, std::string>> names_;
    bool everSent_ = false;  // some probe left: an unsent one is no reason to give up then
    std::string unsent_;
    std::uint64_t changes_ = 0;
    std::vector<TaggedOutcome> outcomes_;
};

}  // namespace trace

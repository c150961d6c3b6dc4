// A trace's result as data, apart from the widgets: the report text, the CSV and JSON documents
// and the route monitor's table are all written from it. A single trace is one round of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ip_address.h"

namespace trace {

// The running figures of one host's round trips, by Welford's method: no sample is kept, so a
// monitor's hours of rounds cost what one does.
class RoundTrips {
  public:
    void add(std::chrono::microseconds roundTrip);
    // The round trips added, the answers received.
    std::uint32_t count() const { return count_; }
    // The rest mean something once count() is at least 1.
    std::chrono::microseconds last() const { return last_; }
    std::chrono::microseconds best() const { return best_; }
    std::chrono::microseconds worst() const { return worst_; }
    double meanUs() const { return mean_; }
    // The population standard deviation: 0 for one round trip.
    double stdevUs() const;
    // The mean difference between consecutive round trips (a lost probe between them does not
    // part them): 0 for one round trip.
    double jitterUs() const;

  private:
    std::uint32_t count_ = 0;
    std::chrono::microseconds last_{0}, best_{0}, worst_{0};
    double mean_ = 0;
    double squares_ = 0;  // the sum of the squared differences from the mean
    double steps_ = 0;    // the sum of the differences between consecutive round trips
};

// A node that answered probes of one TTL.
struct ReportHost {
    core::IpAddress address;
    std::string name;  // its host name once one was found, as its hop line shows it; else empty
    RoundTrips roundTrips;
};

// One TTL: the probes sent with it and every node that answered them.
struct ReportHop {
    int ttl = 0;
    // Probes that got their answer or waited their whole time-out; not those that could not be
    // sent, nor one abandoned by a stop.
    std::uint32_t sent = 0;
    std::vector<ReportHost> hosts;  // in the order they first answered; none: a silent TTL
    std::uint32_t received() const;
    // The share of this TTL's answers that came from host, in percent.
    double sharePercent(const ReportHost& host) const;
};

enum class EndKind {
    Reached,           // the target answered
    Unreachable,       // a node answered that the target cannot be reached
    PacketTooBig,      // a router answered that the probe is too large for its next link
    ParameterProblem,  // a node answered that it could not process the probe's header
    Stopped,           // the user stopped it
    TtlLimit,          // the highest TTL was probed without reaching the target
    NotStarted,        // no probe could be sent: reason says why
    Failed,            // it broke off after probes had been sent: reason says why
    Running,           // the monitor's rounds still go on: the report is what they found so far
};

struct ReportTarget {
    std::string input;                       // the host as typed
    std::optional<core::IpAddress> address;  // nothing when it did not resolve
};

struct ReportProbe {
    std::string method = "icmp";
    int size = 0;             // data bytes of each probe
    std::optional<int> port;  // for the probes that have one
};

struct ReportEnd {
    EndKind kind = EndKind::NotStarted;
    std::string reason;     // the message the user was shown; empty when there was none
    std::uint32_t mtu = 0;  // of PacketTooBig: what the router passes, 0 when it did not say
};

// What built the report: a single trace writes the report's lines, rounds a table of figures.
enum class ReportSource { Trace, Monitor };

struct TraceReport {
    ReportSource source = ReportSource::Trace;
    ReportTarget target;
    ReportProbe probe;
    std::chrono::system_clock::time_point started, ended;
    ReportEnd end;
    // Rounds of probes begun; 0 when the trace ended before its first probe was attempted.
    int rounds = 0;
    // TTL 1, 2, ... as far as probes were sent: hops[ttl - 1].
    std::vector<ReportHop> hops;

    // Counts one probe of ttl as sent.
    void probeSent(int ttl);
    // The answer to a probe of ttl counted as sent.
    void probeAnswered(int ttl, const core::IpAddress& from, std::chrono::microseconds roundTrip);
    // Names every host at address, the name made fit for one line as the report shows it.
    void hostNamed(const core::IpAddress& address, const std::string& name);
    // Any probe counted as sent.
    bool probed() const { return !hops.empty(); }
};

// The share of sent probes that got no answer, in percent.
double lossPercent(std::uint32_t sent, std::uint32_t received);
// "ipv4" or "ipv6".
const char* familyName(core::IpFamily family);
// "reached", "unreachable", "packet_too_big", "parameter_problem", "stopped", "ttl_limit",
// "not_started", "failed", "running".
const char* endKindName(EndKind kind);
// ISO 8601 in the local time zone, to the millisecond, with its offset:
// 2026-01-02T16:15:03.120+01:00.
std::string isoTime(std::chrono::system_clock::time_point time);

}  // namespace trace

// Recording a trace's probes and answers, and the names its documents use.
#include "trace/trace_report.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "core/text.h"
#include "trace/hop_report.h"

namespace trace {

// Gathers probes and answers into one hop per TTL and one host per answering address, then derives
// the percentages, names and times written from them. For each TTL, probeSent has to come before
// probeAnswered, which finds or adds the host and hands the time to RoundTrips::add. hostNamed
// reaches only hosts that have already answered. The free functions at the end keep no state and
// only turn values into figures or text.
void RoundTrips::add(std::chrono::microseconds roundTrip) {
    if (count_) steps_ += std::abs(static_cast<double>((roundTrip - last_).count()));
    ++count_;
    last_ = roundTrip;
    if (count_ == 1 || roundTrip < best_) best_ = roundTrip;
    if (count_ == 1 || roundTrip > worst_) worst_ = roundTrip;
    const double x = static_cast<double>(roundTrip.count());
    // Taken before mean_ moves, because squares_ needs the distance from the old mean times that
    // from the new: 10 then 20 gives mean 15 and squares 10 * 5 = 50, so a deviation of sqrt(50 /
    // 2) = 5.
    const double before = x - mean_;
    mean_ += before / count_;
    squares_ += before * (x - mean_);
}

double RoundTrips::stdevUs() const { return count_ ? std::sqrt(squares_ / count_) : 0.0; }

// n round trips have n - 1 steps between them: 10, 30, 20 gives (20 + 10) / 2 = 15.
double RoundTrips::jitterUs() const { return count_ > 1 ? steps_ / (count_ - 1) : 0.0; }

std::uint32_t ReportHop::received() const {
    return std::accumulate(
        hosts.begin(), hosts.end(), std::uint32_t{0},
        [](std::uint32_t n, const ReportHost& h) { return n + h.roundTrips.count(); });
}

double ReportHop::sharePercent(const ReportHost& host) const {
    const std::uint32_t all = received();
    return all ? 100.0 * host.roundTrips.count() / all : 0.0;
}

void TraceReport::probeSent(int ttl) {
    // Fills skipped TTLs with unsent hops so that hops[ttl - 1] holds: ttl 3 on an empty report
    // adds hops 1, 2 and 3. ttl must be at least 1.
    while (static_cast<int>(hops.size()) < ttl)
        hops.push_back({static_cast<int>(hops.size()) + 1, 0, {}});
    ++hops[ttl - 1].sent;
}

void TraceReport::probeAnswered(int ttl, const core::IpAddress& from,
                                std::chrono::microseconds roundTrip) {
    if (ttl < 1 || ttl > static_cast<int>(hops.size())) return;
    std::vector<ReportHost>& hosts = hops[ttl - 1].hosts;
    for (ReportHost& host : hosts) {
        if (host.address == from) return host.roundTrips.add(roundTrip);
    }
    hosts.push_back({from, {}, {}});
    hosts.back().roundTrips.add(roundTrip);
}

void TraceReport::hostNamed(const core::IpAddress& address, const std::string& name) {
    // As the report's line shows it.
    const std::string shown = core::oneLineText(name, kLongestHopName);
    for (ReportHop& hop : hops)
        for (ReportHost& host : hop.hosts)
            if (host.address == address) host.name = shown;
}

// The subtraction is unsigned, so received must not exceed sent.
double lossPercent(std::uint32_t sent, std::uint32_t received) {
    return sent ? 100.0 * (sent - received) / sent : 0.0;
}

const char* familyName(core::IpFamily family) {
    return family == core::IpFamily::V6 ? "ipv6" : "ipv4";
}

const char* endKindName(EndKind kind) {
    switch (kind) {
        case EndKind::Reached:
            return "reached";
        case EndKind::Unreachable:
            return "unreachable";
        case EndKind::PacketTooBig:
            return "packet_too_big";
        case EndKind::ParameterProblem:
            return "parameter_problem";
        case EndKind::Stopped:
            return "stopped";
        case EndKind::TtlLimit:
            return "ttl_limit";
        case EndKind::NotStarted:
            return "not_started";
        case EndKind::Failed:
            return "failed";
        case EndKind::Running:
            return "running";
    }
    return "failed";
}

std::string isoTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Rounds down before 1970 too, where division rounds toward zero: -1 ms becomes second -1 with
    // 999 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[48];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;
    // The sign is printed on its own, so the parts come from the absolute value: -210 minutes
    // gives -03:30.
    const long absolute = offset < 0 ? -offset : offset;
    std::snprintf(text + n, sizeof text - n, ".%03d%c%02ld:%02ld",
                  static_cast<int>((ms % 1000 + 1000) % 1000), offset < 0 ? '-' : '+',
                  absolute / 60, absolute % 60);
    return text;
}

}  // namespace trace

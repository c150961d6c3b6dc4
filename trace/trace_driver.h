// The route trace: TraceRT with its probe and report steps, and how a trace ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "trace/echo_service.h"
#include "trace/trace_fields.h"
#include "trace/trace_report.h"

namespace core {
class FdWaiter;
class HostResolver;
class MessageSink;
class SocketLibrary;
}  // namespace core

namespace trace {

// Why a trace ended.
enum class TraceEnd {
    Completed,         // the target answered the echo, from the address in Text1
    SocketsFailed,     // the socket library did not start
    Unresolved,        // the host did not resolve
    HandleFailed,      // the echo service did not open
    Unreachable,       // a node answered that the destination is unreachable
    PacketTooBig,      // a router answered that the probe is too large for the next link
    ParameterProblem,  // a node answered that it could not process the probe's header
    TtlExhausted,      // TTL 255 was probed without reaching the target
    Stopped,           // stop() was called
    ServiceLost,       // the echo service failed during the trace (its helper died or hung)
    Unsendable,        // a probe could not be sent at all, e.g. no route to the destination
};

struct TraceServices {
    core::SocketLibrary& sockets;
    core::HostResolver& resolver;
    core::FdWaiter& lookupWaiter;  // for the host's address, the window live
    EchoService& echo;
    core::MessageSink& messages;
};

inline constexpr const char* kTraceCaption = "Tarvic TraceRT Demo";
inline constexpr std::chrono::milliseconds kProbeTimeout{2400};
// A TTL that stays silent this many times is reported as timed out and passed over.
inline constexpr int kSilentAttempts = 3;
inline constexpr int kMaxTtl = 255;

class TraceDriver {
  public:
    // maxTtl (1..kMaxTtl) is the last TTL probed.
    TraceDriver(TraceFields& fields, TraceServices services, int maxTtl = kMaxTtl);

    // How the traces from now on send their probes (ICMP echo requests until told): a running
    // trace keeps its own. The echo service is told at once, so that it can get ready for it.
    void setProbing(const Probing& probing);
    const Probing& probing() const { return probing_; }
    // One whole trace; reports its failures by message box, and a stop in the report.
    TraceEnd TraceRT();
    // Ends a running trace at once, also from inside fields.yield() or a pending probe: the
    // probe is abandoned, the echo service closed and the sockets released. No effect when idle.
    void stop();
    bool running() const { return running_; }
    // What the last trace found, recorded as it went: the report's lines are written from the
    // same events. Hop names are added to it by whoever looks them up.
    const TraceReport& report() const { return report_; }
    TraceReport& report() { return report_; }

  private:
    TraceEnd run();
    TraceEnd probeRoute(const core::IpAddress& destination, int packetSize);
    // Writes the closing line of an ICMP error's end (errorEnd) of the trace; how it ended.
    TraceEnd endAtError(EndKind kind, std::uint32_t mtu);
    // 0 when exactly one reply came back and the hop has been reported, 1 otherwise. reply
    // keeps the answering node's address as well as its text.
    std::int16_t SendProbe(const core::IpAddress& destination, int packetSize, std::uint8_t ttl,
                           std::string& lastReply, EchoResult& reply);
    void ReportHop(std::uint8_t ttl, std::int32_t roundTripTime, const std::string& address,
                   const core::IpAddress& node);
    void tell(const std::string& text);
    EndKind endKind(TraceEnd end) const;

    TraceFields& fields_;
    TraceServices services_;
    int maxTtl_;
    Probing probing_;
    Probing tracing_;  // the running trace's
    TraceReport report_;
    bool running_ = false;
    bool resolving_ = false;
    bool stopRequested_ = false;
};

}  // namespace trace

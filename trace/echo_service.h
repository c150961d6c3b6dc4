// The ICMP echo service as the route trace relies on it: open, one probe at a time, close. Its
// probes may also be UDP datagrams or TCP SYNs, answered as an echo request is.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/ip_address.h"
#include "trace/probe/answer_table.h"
#include "trace/probe/probe_match.h"

namespace trace {

// A round trip in whole milliseconds, as the report shows it (cut, never rounded up).
inline std::int32_t wholeMilliseconds(std::chrono::microseconds roundTrip) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count();
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, INT32_MAX));
}

// What kind of ICMP answer came back, by the helper's one table of them; the trace's rules of
// how it ends look at it.
using AnswerKind = probe::AnswerKind;

// How the probes are sent: ICMP echo requests (the trace of the window's design), or UDP
// datagrams or TCP SYNs to a port.
struct Probing {
    probe::ProbeMethod method = probe::ProbeMethod::Icmp;
    std::uint16_t port = 0;  // UDP's or TCP's destination port; 0 for ICMP
    friend bool operator==(const Probing&, const Probing&) = default;
};

// Whether an answer says that a UDP or TCP probe reached its destination (whoever sent it: a
// target behind a NAT may answer from an address of its own): its port unreachable, its reply
// from the port, a TCP port's SYN-ACK or RST. An ICMP probe is reached by the echo reply alone.
inline bool reachesDestination(probe::ProbeMethod method, probe::AnswerKind kind) {
    using K = probe::AnswerKind;
    return method != probe::ProbeMethod::Icmp &&
           (kind == K::PortUnreachable || kind == K::UdpReply || kind == K::SynAck ||
            kind == K::Reset);
}

struct EchoReply {
    core::IpAddress address;  // the node that answered
    std::chrono::microseconds roundTrip{0};
    AnswerKind kind = AnswerKind::EchoReply;
    std::uint32_t mtu = 0;  // of a PacketTooBig: what the node said it passes, 0 when it did not
    std::int32_t roundTripTime() const { return wholeMilliseconds(roundTrip); }
};

// How one echo attempt ended.
enum class EchoStatus {
    Answered,   // an answer to this probe came back: reply holds it
    Silent,     // nothing came back within the time-out
    Cancelled,  // the wait was abandoned through cancel()
    Lost,       // the service itself failed: no answer can come any more
    Unsent,     // the request could not be sent at all (no route, ...): unsent says why
};

struct EchoResult {
    EchoStatus status = EchoStatus::Silent;
    EchoReply reply;
    std::string unsent;
    // The number of replies the attempt stored, as the trace counts them: 1 or 0.
    int replies() const { return status == EchoStatus::Answered ? 1 : 0; }
};

class EchoService {
  public:
    virtual ~EchoService() = default;
    // Sends the probes of every open from now on this way (ICMP until told).
    virtual void useProbing(const Probing& probing) = 0;
    // Opens the handle. On failure returns false and puts into why one line that tells the
    // user how to permit ICMP.
    virtual bool open(std::string& why) = 0;
    // Sends one echo request with this TTL (the hop limit, over IPv6) carrying data, and waits
    // up to timeout for the answer that belongs to it.
    virtual EchoResult sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                                const std::string& data, std::chrono::milliseconds timeout) = 0;
    virtual void close() = 0;
    // Abandons a pending sendEcho at once (Stop, Exit, closing the window); safe at any time.
    virtual void cancel() = 0;
    // Gets ready for the next open ahead of need, outside any trace (when the window opens and
    // after each trace), so that opening costs the trace no time.
    virtual void prepare() = 0;
    // Work of the caller's that can wait for a probe to be on its way: run in each sendEcho
    // once the request has gone, before the answer is read. Shorter than a round trip, it
    // delays nothing. An empty function ends it.
    virtual void whileAnswerIsDue(std::function<void()> work) = 0;
};

}  // namespace trace

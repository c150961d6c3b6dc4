// Echo requests sent without waiting: each tagged with an identifier of the caller's, its outcome
// coming later, in whatever order the answers arrive. The route monitor's rounds go through it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "trace/echo_service.h"

namespace trace {

struct TaggedProbe {
    std::uint64_t id = 0;
    core::IpAddress destination;
    std::uint8_t ttl = 0;  // the hop limit, over IPv6
    std::size_t size = 0;  // data bytes
    std::chrono::milliseconds timeout{0};
};

// How one tagged probe ended: Answered, Silent (its time-out passed) or Unsent. Lost, with no
// probe of its own, says the service failed: no further outcome will come.
struct TaggedOutcome {
    std::uint64_t id = 0;
    EchoResult result;
};

class EchoSender {
  public:
    virtual ~EchoSender() = default;
    // Sends the probes of every open from now on this way (ICMP until told).
    virtual void useProbing(const Probing& probing) = 0;
    // Gets ready to send. On failure returns false and puts into why one line that tells the
    // user how to permit ICMP.
    virtual bool open(std::string& why) = 0;
    // Sends one probe and returns at once; false when the service has failed.
    virtual bool send(const TaggedProbe& probe) = 0;
    // Appends the outcomes that have come since the last call, without waiting.
    virtual void takeOutcomes(std::vector<TaggedOutcome>& into) = 0;
    // A descriptor that becomes readable when outcomes may have come; -1 while not open.
    virtual int outcomeFd() const = 0;
    // Forgets the probes still out: none of their outcomes comes any more.
    virtual void close() = 0;
    // Abandons an open that waits (Stop, closing the window) at once; no effect otherwise.
    virtual void cancel() = 0;
};

}  // namespace trace

// The helper's ICMP socket of one family: opened as a ping or raw socket, then one probe at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/socket_address.h"
#include "trace/probe/probe_protocol.h"

namespace probe {

struct ProbeOutcome {
    std::optional<HopAnswer> answer;  // nothing: no answer in time, or the send failed
    std::chrono::microseconds roundTrip{0};
    int sendError = 0;  // the errno of a send that failed, so no answer can come
};

class IcmpSocket {
  public:
    // ICMP for IPv4, ICMPv6 for IPv6.
    explicit IcmpSocket(core::IpFamily family) : family_(family) {}
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;
    ~IcmpSocket();

    // Opens the socket that choice asks for. On failure puts into why one line telling the
    // user what to do.
    bool open(SocketChoice choice, std::string& why);
    bool isOpen() const { return fd_ >= 0; }
    bool isPingSocket() const { return ping_; }

    // Sends one echo request to a destination of this socket's family and waits for the answer
    // that belongs to it; answers to earlier probes and other programs' ICMP are dropped while
    // the wait goes on.
    ProbeOutcome probe(const ProbeRequest& request);

  private:
    // What identifies the probe on the wire.
    struct Pending {
        std::uint16_t identifier = 0;
        std::uint16_t sequence = 0;
        core::IpAddress destination;
    };
    using Clock = std::chrono::steady_clock;

    bool openPing(int& error);
    bool openRaw(int& error);
    bool fail(int& error);
    // 0 when sent, else the errno.
    int sendTo(const std::vector<std::uint8_t>& packet, const core::SocketAddress& to);
    // Each reads what is queued without blocking and returns our answer with its arrival.
    std::optional<HopAnswer> receivePing(const Pending& probe, Clock::time_point& at);
    std::optional<HopAnswer> receiveRaw(const Pending& probe, Clock::time_point& at);

    core::IpFamily family_;
    int fd_ = -1;
    bool ping_ = false;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace probe

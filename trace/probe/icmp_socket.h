// The helper's one ICMP socket: opened as a ping or raw socket, then one probe at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/probe/icmp_packet.h"
#include "trace/probe/probe_protocol.h"

namespace probe {

struct ProbeOutcome {
    std::optional<Answer> answer;  // nothing: no answer in time, or the send failed
    std::chrono::microseconds roundTrip{0};
    int sendError = 0;  // the errno of a send that failed, so no answer can come
};

class IcmpSocket {
  public:
    IcmpSocket() = default;
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;
    ~IcmpSocket();

    // Opens the socket that choice asks for. On failure puts into why one line telling the
    // user what to do.
    bool open(SocketChoice choice, std::string& why);
    bool isPingSocket() const { return ping_; }

    // Sends one echo request and waits for the answer that belongs to it; answers to
    // earlier probes and other programs' ICMP are dropped while the wait goes on.
    ProbeOutcome probe(const ProbeRequest& request);

  private:
    bool openPing(int& error);
    bool openRaw(int& error);
    // 0 when sent, else the errno.
    int sendTo(const std::vector<std::uint8_t>& packet, std::uint32_t destination);
    using Clock = std::chrono::steady_clock;
    // Each reads what is queued without blocking and returns our answer with its arrival.
    std::optional<Answer> receivePing(const ProbeKey& key, Clock::time_point& at);
    std::optional<Answer> receiveRaw(const ProbeKey& key, Clock::time_point& at);

    int fd_ = -1;
    bool ping_ = false;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace probe

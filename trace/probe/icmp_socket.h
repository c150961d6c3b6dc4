// The helper's ICMP socket of one family: opened as a ping or raw socket, it sends probes and
// reads the answers to those in flight.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/socket_address.h"
#include "trace/probe/flights.h"
#include "trace/probe/probe_match.h"
#include "trace/probe/probe_protocol.h"

namespace probe {

struct SentProbe {
    std::uint16_t sequence = 0;  // what its answer carries back
    Stamp at;
    int error = 0;  // the errno of a send that failed, so no answer can come
};

// An answer to a probe in flight, with the time it came.
struct ReceivedAnswer {
    std::uint16_t sequence = 0;
    HopAnswer answer;
    Stamp at;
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
    // To wait on for answers.
    int fd() const { return fd_; }

    // Sends one echo request to a destination of this socket's family, with a sequence number
    // of its own.
    SentProbe send(const ProbeRequest& request);
    // Reads everything queued, without waiting, and appends the answers to the flights of this
    // socket's family; other programs' ICMP and answers to probes no longer in flight are
    // dropped.
    void receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers);

  private:
    bool openPing(int& error);
    bool openRaw(int& error);
    bool fail(int& error);
    // 0 when sent, else the errno.
    int sendTo(const std::vector<std::uint8_t>& packet, const core::SocketAddress& to);
    void receivePing(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers);
    void receiveRaw(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers);

    core::IpFamily family_;
    int fd_ = -1;
    bool ping_ = false;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace probe

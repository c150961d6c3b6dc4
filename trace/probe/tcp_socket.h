// The helper's TCP SYN socket of one family: a raw TCP socket for the SYNs and the destination's
// answers, a raw ICMP one for the routers' errors, and a source port held for the trace.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "trace/probe/probe_socket.h"
#include "trace/probe/transport_packet.h"

namespace probe {

class TcpSocket final : public ProbeSocket {
  public:
    explicit TcpSocket(core::IpFamily family) : family_(family) {}
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket() override;

    // Needs cap_net_raw (or root) for both raw sockets.
    bool open(SocketChoice choice, std::string& why) override;
    bool isOpen() const override { return fds_[0] >= 0; }
    std::string_view kind() const override { return "raw"; }
    std::span<const int> fds() const override { return fds_; }

    // Sends one SYN to its port. Its answer is the destination's SYN-ACK or RST, or a node's
    // ICMP error about the SYN. No connection is ever made: the kernel, which has no socket that
    // takes connections at our port, answers a SYN-ACK with a RST.
    SentProbe send(const ProbeRequest& request) override;
    void receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) override;

  private:
    // Connects the raw TCP socket to destination, so that it sees that node's segments alone,
    // unless it is already, learning the source address the checksum covers; 0 or the errno.
    // One destination at a time: the answers still to come from the one before are missed.
    int connectTo(const core::IpAddress& destination);
    ProbeKey keyOf(const Flight& flight) const {
        return {flight.destination, flow_.sourcePort, flight.sequence,
                ProbeMethod::Tcp,   flight.port,      firstSequence_ + flight.sequence};
    }
    void close();

    core::IpFamily family_;
    // The raw TCP socket and the raw ICMP one, which the helper waits on.
    std::array<int, 2> fds_{-1, -1};
    int held_ = -1;  // a TCP socket bound to our source port, so no connection of the host takes it
    bool connected_ = false;
    Flow flow_;
    // A SYN's sequence number is the first one plus its probe's sequence.
    std::uint32_t firstSequence_ = 0;
    std::uint16_t sequence_ = 0;
    ReceiveBuffer buffer_;
};

}  // namespace probe

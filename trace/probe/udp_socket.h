// The helper's UDP socket of one family: an ordinary datagram socket with its error queue, which
// needs no privilege.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/socket_address.h"
#include "trace/probe/probe_socket.h"

namespace probe {

class UdpSocket final : public ProbeSocket {
  public:
    explicit UdpSocket(core::IpFamily family) : family_(family) {}
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket() override;

    // Binds a source port of its own, which every probe keeps.
    bool open(SocketChoice choice, std::string& why) override;
    bool isOpen() const override { return fd_ >= 0; }
    std::string_view kind() const override { return "udp"; }
    std::span<const int> fds() const override { return {&fd_, 1}; }

    // Sends one datagram of request's data size to its port. Its answer is the destination's
    // port unreachable or reply, or a node's ICMP error about the datagram.
    SentProbe send(const ProbeRequest& request) override;
    void receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) override;

  private:
    // 0 when sent, else the errno.
    int sendTo(const std::vector<std::uint8_t>& payload, const core::SocketAddress& to);
    ProbeKey keyOf(const Flight& flight) const {
        return {flight.destination, sourcePort_, flight.sequence, ProbeMethod::Udp, flight.port};
    }

    core::IpFamily family_;
    int fd_ = -1;
    std::uint16_t sourcePort_ = 0;
    std::uint16_t sequence_ = 0;  // the last probe's, its first two bytes of data
    ReceiveBuffer buffer_;
};

}  // namespace probe

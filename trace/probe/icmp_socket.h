// The helper's ICMP socket of one family: opened as a ping or raw socket, it sends probes and
// reads the answers to those in flight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "core/socket_address.h"
#include "trace/probe/probe_socket.h"

namespace probe {

class IcmpSocket final : public ProbeSocket {
  public:
    // ICMP for IPv4, ICMPv6 for IPv6.
    explicit IcmpSocket(core::IpFamily family) : family_(family) {}
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;
    ~IcmpSocket() override;

    // Opens the socket that choice asks for.
    bool open(SocketChoice choice, std::string& why) override;
    bool isOpen() const override { return fd_ >= 0; }
    std::string_view kind() const override { return ping_ ? "ping" : "raw"; }
    std::span<const int> fds() const override { return {&fd_, 1}; }

    // Sends one echo request.
    SentProbe send(const ProbeRequest& request) override;
    void receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) override;

  private:
    bool openPing(int& error);
    bool openRaw(int& error);
    bool fail(int& error);
    // 0 when sent, else the errno.
    int sendTo(const std::vector<std::uint8_t>& packet, const core::SocketAddress& to);
    void receivePing(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers);
    ProbeKey keyOf(const Flight& flight) const {
        return {flight.destination, identifier_, flight.sequence};
    }

    core::IpFamily family_;
    int fd_ = -1;
    bool ping_ = false;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    ReceiveBuffer buffer_;
};

}  // namespace probe

// The Linux sockets behind the MX exchange, and the system's random source for query IDs.
#pragma once

#include "dns/dns_transport.h"

namespace dns {

// Non-blocking IPv4 sockets; every wait goes through the caller's FdWaiter.
class SocketDnsTransport final : public DnsTransport {
  public:
    std::unique_ptr<DatagramSocket> openDatagram() override;
    std::unique_ptr<StreamConnection> connectStream(const Endpoint& server, core::FdWaiter& waiter,
                                                    core::Clock::time_point deadline,
                                                    StreamStatus& status) override;
};

// IDs from getrandom(), so an off-path host cannot guess the ID of the next query.
class RandomQueryIds final : public QueryIdSource {
  public:
    std::uint16_t nextId() override;
};

}  // namespace dns

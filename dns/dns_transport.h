// The sockets one MX query is exchanged over: a UDP socket, and a TCP connection for answers
// that come back truncated; and the Linux sockets behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/fd_waiter.h"
#include "core/ip_address.h"

namespace dns {

struct Endpoint {
    core::IpAddress address;  // either family; an IPv6 one with its zone when it needs one
    std::uint16_t port = 0;   // host byte order
    bool operator==(const Endpoint&) const = default;
};

struct Datagram {
    enum class Status { Received, Error, TimedOut, Cancelled };
    Status status = Status::Error;
    // The datagram's whole length, also when it was longer than the buffer (then cut).
    std::size_t size = 0;
    Endpoint from;
};

class DatagramSocket {
  public:
    virtual ~DatagramSocket() = default;  // closes the socket
    // The number of bytes sent, or -1 (also for a zone that names no interface here).
    virtual long sendTo(std::span<const std::uint8_t> message, const Endpoint& to) = 0;
    // Waits through waiter, at most until deadline, for the next datagram from anyone and
    // copies at most buffer.size() bytes of it into buffer.
    virtual Datagram receiveFrom(std::span<std::uint8_t> buffer, core::FdWaiter& waiter,
                                 core::Clock::time_point deadline) = 0;
};

enum class StreamStatus { Done, Failed, TimedOut, Cancelled };

class StreamConnection {
  public:
    virtual ~StreamConnection() = default;  // closes the connection
    virtual StreamStatus sendAll(std::span<const std::uint8_t> bytes) = 0;
    // Fills buffer completely; Failed when the peer closes first.
    virtual StreamStatus receiveExact(std::span<std::uint8_t> buffer, core::FdWaiter& waiter,
                                      core::Clock::time_point deadline) = 0;
};

class DnsTransport {
  public:
    virtual ~DnsTransport() = default;
    // A new unbound UDP socket of the family, or null when none can be made.
    virtual std::unique_ptr<DatagramSocket> openDatagram(core::IpFamily family) = 0;
    // A TCP connection to server, or null with the reason in status.
    virtual std::unique_ptr<StreamConnection> connectStream(const Endpoint& server,
                                                            core::FdWaiter& waiter,
                                                            core::Clock::time_point deadline,
                                                            StreamStatus& status) = 0;
};

// Non-blocking IPv4 and IPv6 sockets; every wait goes through the caller's FdWaiter.
class SocketDnsTransport final : public DnsTransport {
  public:
    std::unique_ptr<DatagramSocket> openDatagram(core::IpFamily family) override;
    std::unique_ptr<StreamConnection> connectStream(const Endpoint& server, core::FdWaiter& waiter,
                                                    core::Clock::time_point deadline,
                                                    StreamStatus& status) override;
};

}  // namespace dns

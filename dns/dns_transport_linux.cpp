// The sockets of an MX exchange: an unbound UDP socket that sees datagram sizes with MSG_TRUNC,
// and a TCP connection whose non-blocking connect is waited for through an epoll descriptor,
// which turns "writable" into the "readable" a waiter knows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/socket_address.h"
#include "dns/dns_transport.h"

namespace dns {
namespace {

int domainOf(core::IpFamily family) { return family == core::IpFamily::V4 ? AF_INET : AF_INET6; }

// Where a datagram came from; a sender of no IP family reads as no address at all, port 0.
Endpoint senderOf(const sockaddr_storage& sender, socklen_t length) {
    const auto address = core::ipAddressOf(reinterpret_cast<const sockaddr*>(&sender), length);
    if (!address) return {};
    const in_port_t port = address->family == core::IpFamily::V6
                               ? reinterpret_cast<const sockaddr_in6*>(&sender)->sin6_port
                               : reinterpret_cast<const sockaddr_in*>(&sender)->sin_port;
    return {*address, ntohs(port)};
}

class UdpSocket final : public DatagramSocket {
  public:
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() override { ::close(fd_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    long sendTo(std::span<const std::uint8_t> message, const Endpoint& to) override {
        const auto server = core::socketAddress(to.address, to.port);
        // Connected to the server, the socket takes datagrams from its address and port alone:
        // the kernel drops the rest before they cost a read or crowd out the answer.
        if (!server || ::connect(fd_, server->get(), server->length) != 0) return -1;
        ssize_t sent;
        do {
            sent = ::send(fd_, message.data(), message.size(), 0);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    Datagram receiveFrom(std::span<std::uint8_t> buffer, core::FdWaiter& waiter,
                         core::Clock::time_point deadline) override {
        for (;;) {
            // Checked before every read, so that a socket that stays readable cannot hold
            // the wait past its bound.
            if (core::Clock::now() >= deadline) return {Datagram::Status::TimedOut, 0, {}};
            switch (waiter.waitReadable(fd_, deadline)) {
                case core::WaitResult::TimedOut:
                    return {Datagram::Status::TimedOut, 0, {}};
                case core::WaitResult::Cancelled:
                    return {Datagram::Status::Cancelled, 0, {}};
                case core::WaitResult::Ready:
                    break;
            }
            sockaddr_storage sender{};
            socklen_t senderLength = sizeof sender;
            // MSG_TRUNC makes the result the datagram's real length, so an oversized one shows.
            const ssize_t n =
                ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return {Datagram::Status::Error, 0, {}};
            }
            return {Datagram::Status::Received, static_cast<std::size_t>(n),
                    senderOf(sender, senderLength)};
        }
    }

  private:
    int fd_;
};

class TcpConnection final : public StreamConnection {
  public:
    explicit TcpConnection(int fd) : fd_(fd) {}
    ~TcpConnection() override { ::close(fd_); }
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // A query is far smaller than a fresh connection's send buffer, so this never waits.
    StreamStatus sendAll(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return StreamStatus::Failed;
            done += static_cast<std::size_t>(n);
        }
        return StreamStatus::Done;
    }

    StreamStatus receiveExact(std::span<std::uint8_t> buffer, core::FdWaiter& waiter,
                              core::Clock::time_point deadline) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            // Checked before every read: a peer that keeps sending cannot hold the wait open.
            if (core::Clock::now() >= deadline) return StreamStatus::TimedOut;
            const ssize_t n = ::recv(fd_, buffer.data() + done, buffer.size() - done, MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return StreamStatus::Failed;  // closed before the message ended
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return StreamStatus::Failed;
            switch (waiter.waitReadable(fd_, deadline)) {
                case core::WaitResult::TimedOut:
                    return StreamStatus::TimedOut;
                case core::WaitResult::Cancelled:
                    return StreamStatus::Cancelled;
                case core::WaitResult::Ready:
                    break;
            }
        }
        return StreamStatus::Done;
    }

  private:
    int fd_;
};

// Waits until the pending connect on fd has finished, one way or the other.
StreamStatus awaitConnect(int fd, core::FdWaiter& waiter, core::Clock::time_point deadline) {
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0) return StreamStatus::Failed;
    epoll_event interest{};
    interest.events = EPOLLOUT;
    StreamStatus status = StreamStatus::Failed;
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &interest) == 0) {
        switch (waiter.waitReadable(ep, deadline)) {
            case core::WaitResult::TimedOut:
                status = StreamStatus::TimedOut;
                break;
            case core::WaitResult::Cancelled:
                status = StreamStatus::Cancelled;
                break;
            case core::WaitResult::Ready: {
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    status = StreamStatus::Done;
                break;
            }
        }
    }
    ::close(ep);
    return status;
}

}  // namespace

std::unique_ptr<DatagramSocket> SocketDnsTransport::openDatagram(core::IpFamily family) {
    const int fd = ::socket(domainOf(family), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<UdpSocket>(fd);
}

std::unique_ptr<StreamConnection> SocketDnsTransport::connectStream(
    const Endpoint& server, core::FdWaiter& waiter, core::Clock::time_point deadline,
    StreamStatus& status) {
    status = StreamStatus::Failed;
    const auto address = core::socketAddress(server.address, server.port);
    if (!address) return nullptr;
    const int fd = ::socket(address->family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    auto connection = std::make_unique<TcpConnection>(fd);

    if (::connect(fd, address->get(), address->length) == 0) {
        status = StreamStatus::Done;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        status = awaitConnect(fd, waiter, deadline);
    }
    if (status != StreamStatus::Done) return nullptr;
    return connection;
}

}  // namespace dns

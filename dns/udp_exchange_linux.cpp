// The UDP socket of an MX query: unbound, non-blocking, datagram sizes seen with MSG_TRUNC.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "dns/socket_transport.h"

namespace dns {
namespace {

// Sends and receives whole datagrams on one IPv4 UDP socket. openDatagram creates the non-blocking
// descriptor and hands it to a UdpSocket, which owns it and closes it on destruction. Receiving
// waits in the caller's waiter, then tries a read, and repeats until there is a datagram, a
// timeout, a cancellation or an error.
class UdpSocket final : public DatagramSocket {
  public:
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() override { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    long sendTo(std::span<const std::uint8_t> message, const Endpoint& to) override {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(to.port);
        // The address is already in network byte order and is stored as it is; only the port is
        // converted.
        server.sin_addr.s_addr = to.address;
        ssize_t sent;
        do {
            sent = ::sendto(fd_, message.data(), message.size(), 0,
                            reinterpret_cast<const sockaddr*>(&server), sizeof server);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    Datagram receiveFrom(std::span<std::uint8_t> buffer, core::FdWaiter& waiter,
                         core::Clock::time_point deadline) override {
        // The same deadline goes into each wait, so retries do not extend it.
        for (;;) {
            switch (waiter.waitReadable(fd_, deadline)) {
                case core::WaitResult::TimedOut:
                    return {Datagram::Status::TimedOut, 0, {}};
                case core::WaitResult::Cancelled:
                    return {Datagram::Status::Cancelled, 0, {}};
                case core::WaitResult::Ready:
                    break;
            }
            sockaddr_in sender{};
            socklen_t senderLength = sizeof sender;
            // MSG_TRUNC makes the result the datagram's real length, so an oversized one shows.
            const ssize_t n =
                ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (n < 0) {
                // A readable socket can still have nothing to deliver, for example after Linux
                // drops a datagram with a bad checksum, so these results go back to waiting.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                return {Datagram::Status::Error, 0, {}};
            }
            // The size can exceed the buffer: 600 bytes arriving for a 512-byte buffer give 600
            // with 512 written.
            return {Datagram::Status::Received, static_cast<std::size_t>(n),
                    Endpoint{sender.sin_addr.s_addr, ntohs(sender.sin_port)}};
        }
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<DatagramSocket> SocketDnsTransport::openDatagram() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<UdpSocket>(fd);
}

}  // namespace dns

// The Linux sockets of the exchange, on loopback: sizes, senders, time-outs, TCP framing reads.
#include "dns/dns_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "core/poll_waiter.h"

namespace {

using namespace std::chrono_literals;

// A socket bound to a free port of 127.0.0.1.
struct Bound {
    explicit Bound(int type) : fd(::socket(AF_INET, type, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Bound() { ::close(fd); }
    dns::Endpoint endpoint() const { return {htonl(INADDR_LOOPBACK), port}; }
    int fd;
    std::uint16_t port;
};

// The address the datagram came from, as the peer saw it.
sockaddr_in receiveOne(int fd) {
    std::uint8_t buf[64];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    return from;
}

TEST(SocketDnsTransport, DatagramReportsSenderAndFullLength) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    Bound server(SOCK_DGRAM);
    auto socket = transport.openDatagram();
    ASSERT_TRUE(socket);
    const std::vector<std::uint8_t> query{1, 2, 3};
    ASSERT_EQ(socket->sendTo(query, server.endpoint()), 3);
    const sockaddr_in client = receiveOne(server.fd);

    const std::vector<std::uint8_t> big(3000, 0xAB);
    ::sendto(server.fd, big.data(), big.size(), 0, reinterpret_cast<const sockaddr*>(&client),
             sizeof client);
    std::vector<std::uint8_t> buffer(2048, 0);
    const dns::Datagram d = socket->receiveFrom(buffer, waiter, core::Clock::now() + 2s);
    EXPECT_EQ(d.status, dns::Datagram::Status::Received);
    EXPECT_EQ(d.size, 3000u);  // longer than the buffer: seen, not silently cut
    EXPECT_EQ(d.from, server.endpoint());
    EXPECT_EQ(buffer.back(), 0xAB);
}

TEST(SocketDnsTransport, DatagramWaitEndsAtTheDeadline) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    auto socket = transport.openDatagram();
    std::vector<std::uint8_t> buffer(16);
    const auto start = core::Clock::now();
    EXPECT_EQ(socket->receiveFrom(buffer, waiter, start + 100ms).status,
              dns::Datagram::Status::TimedOut);
    EXPECT_GE(core::Clock::now() - start, 100ms);
}

TEST(SocketDnsTransport, StreamSendsAndReadsExactly) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    Bound listener(SOCK_STREAM);
    ::listen(listener.fd, 1);
    std::thread peer([&] {
        const int c = ::accept(listener.fd, nullptr, nullptr);
        std::uint8_t in[4];
        ::recv(c, in, sizeof in, MSG_WAITALL);
        const std::uint8_t part1[] = {0, 3, 'a'};
        ::send(c, part1, sizeof part1, 0);
        std::this_thread::sleep_for(20ms);  // the rest arrives later
        const std::uint8_t part2[] = {'b', 'c'};
        ::send(c, part2, sizeof part2, 0);
        ::close(c);
    });
    dns::StreamStatus status;
    auto stream =
        transport.connectStream(listener.endpoint(), waiter, core::Clock::now() + 2s, status);
    ASSERT_TRUE(stream);
    const std::vector<std::uint8_t> framed{0, 2, 9, 9};
    EXPECT_EQ(stream->sendAll(framed), dns::StreamStatus::Done);
    std::vector<std::uint8_t> prefix(2), body(3), more(1);
    const auto deadline = core::Clock::now() + 2s;
    EXPECT_EQ(stream->receiveExact(prefix, waiter, deadline), dns::StreamStatus::Done);
    EXPECT_EQ(stream->receiveExact(body, waiter, deadline), dns::StreamStatus::Done);
    EXPECT_EQ(body, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(stream->receiveExact(more, waiter, deadline), dns::StreamStatus::Failed);
    peer.join();
}

TEST(SocketDnsTransport, RefusedConnectionFails) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    dns::Endpoint closed;
    {
        Bound gone(SOCK_STREAM);
        closed = gone.endpoint();
    }
    dns::StreamStatus status = dns::StreamStatus::Done;
    EXPECT_FALSE(transport.connectStream(closed, waiter, core::Clock::now() + 2s, status));
    EXPECT_EQ(status, dns::StreamStatus::Failed);
}

}  // namespace

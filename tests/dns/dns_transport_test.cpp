// The Linux sockets of the exchange, on the loopback of either family: sizes, senders,
// time-outs, TCP framing reads.
#include "dns/dns_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "core/poll_waiter.h"
#include "core/socket_address.h"

namespace {

using namespace std::chrono_literals;

// A socket bound to a free port of the loopback address.
struct Bound {
    // Members initialize in declaration order, so address is parsed before fd picks its family
    // from it. The parse result is dereferenced unchecked: loopback must be a valid IP literal.
    Bound(int type, const char* loopback)
        : address(*core::parseIpAddress(loopback)),
          fd(::socket(address.family == core::IpFamily::V4 ? AF_INET : AF_INET6, type, 0)) {
        // No port is given here; the kernel picks one at bind, and getsockname then overwrites
        // this same address with the one really bound.
        core::SocketAddress a = *core::socketAddress(address);
        ::bind(fd, a.get(), a.length);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length);
        port = ntohs(reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port);  // same place in both
    }
    ~Bound() { ::close(fd); }
    dns::Endpoint endpoint() const { return {address, port}; }
    // Must stay declared before fd, whose initializer reads address.family.
    core::IpAddress address;
    int fd;
    std::uint16_t port = 0;
};

// The address the datagram came from, as the peer saw it.
core::SocketAddress receiveOne(int fd) {
    std::uint8_t buf[64];
    core::SocketAddress from;
    // The length goes in as the room available and comes back as the sender's real address length,
    // which the caller passes on to sendto.
    from.length = sizeof from.storage;
    ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from.storage), &from.length);
    return from;
}

// The parameter is the loopback address as text; each test derives its socket family from it.
class SocketDnsTransport : public testing::TestWithParam<const char*> {};

TEST_P(SocketDnsTransport, DatagramReportsSenderAndFullLength) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    Bound server(SOCK_DGRAM, GetParam());
    auto socket = transport.openDatagram(server.address.family);
    ASSERT_TRUE(socket);
    const std::vector<std::uint8_t> query{1, 2, 3};
    // The send comes first because it gives the client socket its port, which receiveOne learns
    // from the datagram. It is an ASSERT since receiveOne has no time-out and would hang if
    // nothing had been sent.
    ASSERT_EQ(socket->sendTo(query, server.endpoint()), 3);
    const core::SocketAddress client = receiveOne(server.fd);

    const std::vector<std::uint8_t> big(3000, 0xAB);
    ::sendto(server.fd, big.data(), big.size(), 0, client.get(), client.length);
    std::vector<std::uint8_t> buffer(2048, 0);
    const dns::Datagram d = socket->receiveFrom(buffer, waiter, core::Clock::now() + 2s);
    EXPECT_EQ(d.status, dns::Datagram::Status::Received);
    // The buffer holds only the first 2048 bytes, yet the size reported is the datagram's own
    // 3000, so a caller can tell that it was cut.
    EXPECT_EQ(d.size, 3000u);  // longer than the buffer: seen, not silently cut
    EXPECT_EQ(d.from, server.endpoint());
    // The buffer began as zeros, so 0xAB in its last byte shows it was filled to the end.
    EXPECT_EQ(buffer.back(), 0xAB);
}

TEST_P(SocketDnsTransport, DatagramWaitEndsAtTheDeadline) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    auto socket = transport.openDatagram(core::parseIpAddress(GetParam())->family);
    std::vector<std::uint8_t> buffer(16);
    const auto start = core::Clock::now();
    EXPECT_EQ(socket->receiveFrom(buffer, waiter, start + 100ms).status,
              dns::Datagram::Status::TimedOut);
    // Only a lower bound: a busy machine may wake the waiter late, but it must not give up early.
    EXPECT_GE(core::Clock::now() - start, 100ms);
}

TEST_P(SocketDnsTransport, StreamSendsAndReadsExactly) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    Bound listener(SOCK_STREAM, GetParam());
    ::listen(listener.fd, 1);
    // The listener is already listening, so the connect below can complete before this thread
    // reaches accept.
    std::thread peer([&] {
        const int c = ::accept(listener.fd, nullptr, nullptr);
        std::uint8_t in[4];
        ::recv(c, in, sizeof in, MSG_WAITALL);
        // The two-byte length 3 arrives together with the first body byte, so the prefix read must
        // take exactly two bytes and leave 'a' for the next read.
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
    // One deadline is shared by all three reads, not renewed for each.
    const auto deadline = core::Clock::now() + 2s;
    EXPECT_EQ(stream->receiveExact(prefix, waiter, deadline), dns::StreamStatus::Done);
    EXPECT_EQ(stream->receiveExact(body, waiter, deadline), dns::StreamStatus::Done);
    EXPECT_EQ(body, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // All five bytes are consumed and the peer has closed, so end of stream counts as Failed, not
    // as a time-out.
    EXPECT_EQ(stream->receiveExact(more, waiter, deadline), dns::StreamStatus::Failed);
    // The thread uses listener by reference, so it has to end before listener is destroyed.
    peer.join();
}

TEST_P(SocketDnsTransport, RefusedConnectionFails) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    dns::Endpoint closed;
    {
        // Bound but never listening, and closed at the end of the block: its port is then known
        // but has no listener.
        Bound gone(SOCK_STREAM, GetParam());
        closed = gone.endpoint();
    }
    // Starts as the opposite of the expected result, so the check passes only if connectStream
    // writes the status.
    dns::StreamStatus status = dns::StreamStatus::Done;
    EXPECT_FALSE(transport.connectStream(closed, waiter, core::Clock::now() + 2s, status));
    EXPECT_EQ(status, dns::StreamStatus::Failed);
}

// A zone that names no interface of this machine reaches no server: nothing is sent.
TEST(SocketDnsTransportZone, UnknownInterfaceFailsTheSendAndTheConnect) {
    dns::SocketDnsTransport transport;
    core::PollWaiter waiter;
    const dns::Endpoint nowhere{*core::parseIpAddress("fe80::1%ostrelle-none"), 53};
    auto socket = transport.openDatagram(core::IpFamily::V6);
    // Opening needs only the family; the unknown zone matters first when an address is used.
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->sendTo(std::vector<std::uint8_t>{1}, nowhere), -1);
    dns::StreamStatus status = dns::StreamStatus::Done;
    EXPECT_FALSE(transport.connectStream(nowhere, waiter, core::Clock::now() + 2s, status));
    EXPECT_EQ(status, dns::StreamStatus::Failed);
}

INSTANTIATE_TEST_SUITE_P(Loopback, SocketDnsTransport, testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) {
                             // Test names may not contain dots or colons, so the family stands in
                             // for the address; index 0 is 127.0.0.1.
                             return std::string(info.index == 0 ? "IPv4" : "IPv6");
                         });

}  // namespace

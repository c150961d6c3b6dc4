// The UDP socket of either family on Linux: a datagram socket whose error queue holds the ICMP
// errors about its datagrams.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "trace/probe/transport_packet.h"
#include "trace/probe/udp_socket.h"

namespace probe {
namespace {

// An ICMP error quotes at most 576 (IPv4) or 1280 (IPv6) bytes; a longer reply is cut, which
// costs nothing: that it came is all a trace needs of it.
constexpr std::size_t kBufferSize = 2048;

// The port of an AF_INET or AF_INET6 socket address: sin_port and sin6_port lie at one place.
std::uint16_t portOf(const sockaddr_storage& address) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::open(SocketChoice, std::string& why) {
    const bool v6 = family_ == core::IpFamily::V6;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    const int on = 1;
    const auto local = core::socketAddress(anyAddress(family_), 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    const bool opened = fd_ >= 0 &&
                        (v6 ? setsockopt(fd_, SOL_IPV6, IPV6_RECVERR, &on, sizeof on)
                            : setsockopt(fd_, SOL_IP, IP_RECVERR, &on, sizeof on)) == 0 &&
                        bind(fd_, local->get(), local->length) == 0 &&
                        getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    if (!opened) {
        why =
            std::string(v6 ? "cannot open a UDP socket for IPv6: " : "cannot open a UDP socket: ") +
            std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    stampArrivals(fd_);
    sourcePort_ = portOf(bound);
    sequence_ = randomIdentifier();
    buffer_.resize(kBufferSize);
    return true;
}

int UdpSocket::sendTo(const std::vector<std::uint8_t>& payload, const core::SocketAddress& to) {
    const bool sent = sendto(fd_, payload.data(), payload.size(), 0, to.get(), to.length) >= 0;
    return sent ? 0 : errno;
}

void UdpSocket::receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) {
    const auto key = [this](const Flight& flight) { return keyOf(flight); };
    receiveQueuedErrors(fd_, buffer_, flights, family_, key, answers);
    // A reply can only be told from other datagrams by where it comes from: it answers the
    // oldest probe in flight to that port.
    for (Received received(buffer_);;) {
        if (!received.read(fd_, 0)) return;
        const auto from = received.sender();
        if (!from) continue;
        const std::uint16_t port = portOf(received.name);
        matchFlights(flights, family_, key, *from, received.arrival(), answers,
                     [&](const ProbeKey& k) -> std::optional<Answer> {
                         if (from->bytes != k.destination.bytes || port != k.port)
                             return std::nullopt;
                         return Answer{AnswerKind::UdpReply, 0, 0, 0};
                     });
    }
}

SentProbe UdpSocket::send(const ProbeRequest& request) {
    SentProbe sent;
    sent.sequence = ++sequence_;
    if ((sent.error = setTtl(fd_, family_, request.ttl))) return sent;
    const auto to = core::socketAddress(request.destination, request.port);
    if (!to) {
        // Its zone names no interface here (any more).
        sent.error = ENODEV;
        return sent;
    }
    const auto payload = buildUdpPayload(sent.sequence, request.dataSize);
    sent.at = departure();
    if (sendTo(payload, *to)) {
        // The socket fails the next send with the errno of a queued ICMP error, such as a
        // duplicate of an earlier probe's answer; the failure clears it, so try once more.
        sent.at = departure();
        sent.error = sendTo(payload, *to);
    }
    return sent;
}

}  // namespace probe

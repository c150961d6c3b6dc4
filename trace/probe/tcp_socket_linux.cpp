// The TCP SYN socket of either family on Linux: raw TCP and raw ICMP sockets, and a bound TCP
// socket that holds the source port.
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/socket_address.h"
#include "trace/probe/privileges.h"
#include "trace/probe/tcp_socket.h"

namespace probe {
namespace {

// An ICMP error quotes at most 576 (IPv4) or 1280 (IPv6) bytes, and of a segment only its header
// is read; a longer datagram is cut and, over IPv4, refused by its total length.
constexpr std::size_t kBufferSize = 2048;

}  // namespace

TcpSocket::~TcpSocket() { close(); }

void TcpSocket::close() {
    for (int* fd : {&fds_[0], &fds_[1], &held_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool TcpSocket::open(SocketChoice, std::string& why) {
    const bool v6 = family_ == core::IpFamily::V6;
    const int domain = v6 ? AF_INET6 : AF_INET;
    int error = 0;
    fds_[0] = socket(domain, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fds_[0] < 0) error = errno;
    if (!error) fds_[1] = openRawIcmp(family_, error);
    if (!error) {
        held_ = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto local = core::socketAddress(anyAddress(family_), 0);
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (held_ < 0 || bind(held_, local->get(), local->length) != 0 ||
            getsockname(held_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            error = errno;
        } else {
            // sin_port and sin6_port lie at the same place.
            flow_.sourcePort = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
        }
    }
    if (error) {
        close();
        why = isPermissionError(error) ? rawPermissionAdvice(helperPath())
                                       : std::string(v6 ? "cannot open a raw TCP socket for IPv6: "
                                                        : "cannot open a raw TCP socket: ") +
                                             std::strerror(error);
        return false;
    }
    stampArrivals(fds_[0]);
    // A random start, so that the SYNs of two helpers tracing at once differ.
    while (getrandom(&firstSequence_, sizeof firstSequence_, 0) !=
           static_cast<ssize_t>(sizeof firstSequence_)) {
        if (errno != EINTR) break;
    }
    buffer_.resize(kBufferSize);
    return true;
}

int TcpSocket::connectTo(const core::IpAddress& destination) {
    if (connected_ && flow_.destination == destination) return 0;
    connected_ = false;
    const auto to = core::socketAddress(destination, 0);
    // Its zone names no interface here (any more).
    if (!to) return ENODEV;
    if (::connect(fds_[0], to->get(), to->length) != 0) return errno;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fds_[0], reinterpret_cast<sockaddr*>(&local), &length) != 0) return errno;
    const auto source = core::ipAddressOf(reinterpret_cast<const sockaddr*>(&local), length);
    if (!source) return EAFNOSUPPORT;
    flow_.source = *source;
    flow_.destination = destination;
    connected_ = true;
    return 0;
}

void TcpSocket::receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) {
    const auto key = [this](const Flight& flight) { return keyOf(flight); };
    for (Received received(buffer_);;) {
        const auto packet = received.read(fds_[0], 0);
        if (!packet) break;
        const auto from = received.sender();
        // IPv4 comes with its IP header, IPv6 without.
        const auto segment = family_ == core::IpFamily::V6 ? packet : rawIpv4Segment(*packet);
        if (!from || !segment) continue;
        matchFlights(flights, family_, key, *from, received.arrival(), answers,
                     [&](const ProbeKey& k) { return matchSegment(*segment, k); });
    }
    receiveRawIcmp(fds_[1], buffer_, flights, family_, key, answers);
}

SentProbe TcpSocket::send(const ProbeRequest& request) {
    SentProbe sent;
    sent.sequence = ++sequence_;
    if ((sent.error = connectTo(request.destination))) return sent;
    if ((sent.error = setTtl(fds_[0], family_, request.ttl))) return sent;
    flow_.destinationPort = request.port;
    const auto syn = buildTcpSyn(flow_, firstSequence_ + sent.sequence);
    sent.at = departure();
    if (::send(fds_[0], syn.data(), syn.size(), 0) < 0) sent.error = errno;
    return sent;
}

}  // namespace probe

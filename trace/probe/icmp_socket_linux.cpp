// The ICMP socket of either family on Linux: ping (datagram) socket with its error queue, or raw
// socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "trace/probe/icmp6_packet.h"
#include "trace/probe/icmp_packet.h"
#include "trace/probe/icmp_socket.h"
#include "trace/probe/privileges.h"
#include "trace/probe/probe_match.h"

namespace probe {
namespace {

// Large enough for the biggest datagram, so nothing we accept is ever cut.
constexpr std::size_t kBufferSize = 65536;

}  // namespace

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

// Saves errno before close can change it, and resets fd_ so that open can go on from a failed ping
// socket to a raw one. The result is always false, which lets callers return it directly.
bool IcmpSocket::fail(int& error) {
    error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
}

bool IcmpSocket::openPing(int& error) {
    const bool v6 = family_ == core::IpFamily::V6;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC,
                 v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP});
    if (fd_ < 0) return fail(error);
    const int on = 1;
    const bool recvErr = v6 ? setsockopt(fd_, SOL_IPV6, IPV6_RECVERR, &on, sizeof on) == 0
                            : setsockopt(fd_, SOL_IP, IP_RECVERR, &on, sizeof on) == 0;
    if (!recvErr) return fail(error);
    // The kernel puts the bound "port" into the identifier field, so we choose it by binding.
    bool bound = false;
    for (int attempt = 0; attempt < 8 && !bound; ++attempt) {
        const auto local = core::socketAddress(anyAddress(family_), randomIdentifier());
        bound = bind(fd_, local->get(), local->length) == 0;
    }
    if (!bound) {
        const auto local = core::socketAddress(anyAddress(family_), 0);
        bind(fd_, local->get(), local->length);
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    const bool named = getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    // sin_port and sin6_port lie at the same place.
    const in_port_t port = reinterpret_cast<const sockaddr_in*>(&local)->sin_port;
    if (!named || port == 0) {
        if (named) errno = EADDRINUSE;
        return fail(error);
    }
    identifier_ = ntohs(port);
    ping_ = true;
    stampArrivals(fd_);
    return true;
}

bool IcmpSocket::openRaw(int& error) {
    fd_ = openRawIcmp(family_, error);
    if (fd_ < 0) return false;
    identifier_ = randomIdentifier();
    ping_ = false;
    return true;
}

// Ping and Raw each try just their own kind; any other choice tries ping first and raw only if
// that fails. An error that stays 0 means that kind was not tried.
bool IcmpSocket::open(SocketChoice choice, std::string& why) {
    int pingError = 0;
    int rawError = 0;
    bool opened = false;
    if (choice != SocketChoice::Raw) opened = openPing(pingError);
    if (!opened && choice != SocketChoice::Ping) opened = openRaw(rawError);
    if (opened) {
        buffer_.resize(kBufferSize);
        return true;
    }
    // When both kinds were tried, the raw socket's error is the one reported, unless a case below
    // takes precedence.
    int error = choice == SocketChoice::Ping ? pingError : rawError;
    // A kernel without IPv6 refuses the family before it asks for any permission.
    if (pingError == EAFNOSUPPORT || rawError == EAFNOSUPPORT) {
        error = EAFNOSUPPORT;
    } else if (isPermissionError(pingError) || isPermissionError(rawError)) {
        // One refusal for lack of permission is enough: if ping fails with EACCES and raw with
        // some other error, the user still gets the advice, not the error text.
        why = permissionAdvice(helperPath());
        return false;
    }
    why = std::string(family_ == core::IpFamily::V6 ? "cannot open an ICMPv6 socket: "
                                                    : "cannot open an ICMP socket: ") +
          std::strerror(error);
    return false;
}

void IcmpSocket::receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) {
    const auto key = [this](const Flight& flight) { return keyOf(flight); };
    if (ping_)
        receivePing(flights, answers);
    else
        receiveRawIcmp(fd_, buffer_, flights, family_, key, answers);
}

void IcmpSocket::receivePing(const std::vector<Flight>& flights,
                             std::vector<ReceivedAnswer>& answers) {
    const auto key = [this](const Flight& flight) { return keyOf(flight); };
    // ICMP errors about our requests wait in the error queue.
    receiveQueuedErrors(fd_, buffer_, flights, family_, key, answers);
    // Echo replies come as ordinary datagrams, ICMP header first.
    for (Received received(buffer_);;) {
        const auto reply = received.read(fd_, 0);
        if (!reply) return;
        const auto from = received.sender();
        if (!from) continue;
        matchFlights(flights, family_, key, *from, received.arrival(), answers,
                     [&](const ProbeKey& k) { return matchMessage(*reply, *from, k); });
    }
}

int IcmpSocket::sendTo(const std::vector<std::uint8_t>& packet, const core::SocketAddress& to) {
    const bool sent = sendto(fd_, packet.data(), packet.size(), 0, to.get(), to.length) >= 0;
    return sent ? 0 : errno;
}

SentProbe IcmpSocket::send(const ProbeRequest& request) {
    SentProbe sent;
    sent.sequence = ++sequence_;
    const bool v6 = family_ == core::IpFamily::V6;
    const auto packet = v6 ? buildEcho6Request(identifier_, sent.sequence, request.dataSize)
                           : buildEchoRequest(identifier_, sent.sequence, request.dataSize);
    if ((sent.error = setTtl(fd_, family_, request.ttl))) return sent;
    const auto to = core::socketAddress(request.destination);
    if (!to) {
        // Its zone names no interface here (any more).
        sent.error = ENODEV;
        return sent;
    }
    sent.at = departure();
    if (int error = sendTo(packet, *to)) {
        // A ping socket fails the next send with the errno of a queued ICMP error, such as a
        // duplicate of an earlier probe's answer; the failure clears it, so try once more.
        sent.at = departure();
        if (ping_) error = sendTo(packet, *to);
        sent.error = error;
    }
    return sent;
}

}  // namespace probe

// The ICMP socket of either family on Linux: ping (datagram) socket with its error queue, or raw
// socket.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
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

std::uint16_t randomIdentifier() {
    std::uint16_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        if (errno != EINTR) break;
    }
    return value;
}

bool isPermissionError(int error) { return error == EACCES || error == EPERM; }

core::IpAddress anyAddress(core::IpFamily family) {
    core::IpAddress any;
    any.family = family;
    return any;
}

// A socket address the kernel wrote into a buffer of its own, copied out before it is read.
std::optional<core::IpAddress> addressAt(const void* address, socklen_t length) {
    sockaddr_storage copy{};
    std::memcpy(&copy, address, std::min<std::size_t>(length, sizeof copy));
    return core::ipAddressOf(reinterpret_cast<const sockaddr*>(&copy), length);
}

// The ancillary data of recvmsg, with room for an extended error and its offender.
struct Received {
    sockaddr_storage name{};
    alignas(cmsghdr) char control[512];
    iovec data{};
    msghdr message{};
    explicit Received(std::vector<std::uint8_t>& buffer) {
        data = {buffer.data(), buffer.size()};
        message.msg_name = &name;
        message.msg_namelen = sizeof name;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
};

}  // namespace

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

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
    return true;
}

bool IcmpSocket::openRaw(int& error) {
    const bool v6 = family_ == core::IpFamily::V6;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_RAW | SOCK_CLOEXEC,
                 v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP});
    if (fd_ < 0) return fail(error);
    // A raw socket sees all ICMP of the host; let the kernel pass only possible answers.
    bool filtered;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const AnswerRule& rule : kIcmp6Rules) ICMP6_FILTER_SETPASS(rule.type, &filter);
        filtered = setsockopt(fd_, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
    } else {
        // A set bit blocks its type.
        icmp_filter filter{~0u};
        for (const AnswerRule& rule : kIcmpRules) filter.data &= ~(1u << rule.type);
        filtered = setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
    }
    if (!filtered) return fail(error);
    identifier_ = randomIdentifier();
    ping_ = false;
    return true;
}

bool IcmpSocket::open(SocketChoice choice, std::string& why) {
    int pingError = 0;
    int rawError = 0;
    bool opened = false;
    if (choice != SocketChoice::Raw) opened = openPing(pingError);
    if (!opened && choice != SocketChoice::Ping) opened = openRaw(rawError);
    if (opened) {
        buffer_.resize(kBufferSize);
        // The kernel's time of arrival on each answer, as ping reads it; without it the time the
        // helper read the answer stands.
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        return true;
    }
    int error = choice == SocketChoice::Ping ? pingError : rawError;
    // A kernel without IPv6 refuses the family before it asks for any permission.
    if (pingError == EAFNOSUPPORT || rawError == EAFNOSUPPORT) {
        error = EAFNOSUPPORT;
    } else if (isPermissionError(pingError) || isPermissionError(rawError)) {
        why = permissionAdvice(helperPath());
        return false;
    }
    why = std::string(family_ == core::IpFamily::V6 ? "cannot open an ICMPv6 socket: "
                                                    : "cannot open an ICMP socket: ") +
          std::strerror(error);
    return false;
}

namespace {

// When what recvmsg read came: the kernel's stamp where it gave one.
Stamp arrival(msghdr& message) {
    Stamp at{std::nullopt, Clock::now()};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        at.real = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    }
    return at;
}

Stamp departure() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec), Clock::now()};
}

// Offers the key of each flight of family's probe to match, until one is taken; from sent the
// answer.
template <class Match>
void matchFlights(const std::vector<Flight>& flights, core::IpFamily family,
                  std::uint16_t identifier, const core::IpAddress& from, const Stamp& at,
                  std::vector<ReceivedAnswer>& answers, Match match) {
    for (const Flight& flight : flights) {
        if (flight.destination.family != family) continue;
        if (const std::optional<Answer> answer =
                match(ProbeKey{flight.destination, identifier, flight.sequence})) {
            const HopAnswer hop{from, answer->kind, answer->type, answer->code, answer->mtu};
            answers.push_back({flight.sequence, hop, at});
            return;
        }
    }
}

}  // namespace

void IcmpSocket::receive(const std::vector<Flight>& flights, std::vector<ReceivedAnswer>& answers) {
    if (ping_)
        receivePing(flights, answers);
    else
        receiveRaw(flights, answers);
}

void IcmpSocket::receiveRaw(const std::vector<Flight>& flights,
                            std::vector<ReceivedAnswer>& answers) {
    const bool v6 = family_ == core::IpFamily::V6;
    for (;;) {
        Received received(buffer_);
        const ssize_t got = recvmsg(fd_, &received.message, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const Stamp at = arrival(received.message);
        const std::span packet(buffer_.data(), static_cast<std::size_t>(got));
        const auto from = addressAt(&received.name, received.message.msg_namelen);
        // IPv4 comes with its IP header, IPv6 without.
        const auto icmp = v6 ? std::optional(packet) : rawIpv4Message(packet);
        if (!from || !icmp) continue;
        matchFlights(flights, family_, identifier_, *from, at, answers,
                     [&](const ProbeKey& key) { return matchMessage(*icmp, *from, key); });
    }
}

void IcmpSocket::receivePing(const std::vector<Flight>& flights,
                             std::vector<ReceivedAnswer>& answers) {
    const bool v6 = family_ == core::IpFamily::V6;
    // ICMP errors about our requests wait in the error queue.
    for (;;) {
        Received received(buffer_);
        const ssize_t got = recvmsg(fd_, &received.message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const std::span quoted(buffer_.data(), static_cast<std::size_t>(got));
        msghdr& message = received.message;
        const Stamp at = arrival(message);
        // Where the quoted request went.
        const auto original = addressAt(&received.name, message.msg_namelen);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            const bool extendedError =
                v6 ? c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR
                   : c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
            if (!extendedError) continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            if (error.ee_origin != (v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP)) continue;
            const auto offender =
                addressAt(SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                          v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
            if (!original || !offender) continue;
            const QueuedError queued{error.ee_type, error.ee_code, error.ee_info, *original,
                                     quoted};
            matchFlights(flights, family_, identifier_, *offender, at, answers,
                         [&](const ProbeKey& key) { return matchQueuedError(queued, key); });
        }
    }
    // Echo replies come as ordinary datagrams, ICMP header first.
    for (;;) {
        Received received(buffer_);
        const ssize_t got = recvmsg(fd_, &received.message, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const Stamp at = arrival(received.message);
        const std::span reply(buffer_.data(), static_cast<std::size_t>(got));
        const auto from = addressAt(&received.name, received.message.msg_namelen);
        if (!from) continue;
        matchFlights(flights, family_, identifier_, *from, at, answers,
                     [&](const ProbeKey& key) { return matchMessage(reply, *from, key); });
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
    const int ttl = request.ttl;
    const bool ttlSet = v6 ? setsockopt(fd_, SOL_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl) == 0
                           : setsockopt(fd_, SOL_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    if (!ttlSet) {
        sent.error = errno;
        return sent;
    }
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

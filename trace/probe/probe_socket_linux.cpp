// What the helper's sockets share on Linux: reading with recvmsg, its time stamps and the error
// queue's entries, raw ICMP sockets.
// Ahead of linux/errqueue.h, which needs timespec declared and declares it not itself.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/socket_address.h"
#include "trace/probe/answer_table.h"
#include "trace/probe/probe_socket.h"

namespace probe {

// Retries while a signal interrupts getrandom; on another failure the loop ends and value is
// returned as it stands, with no error reported. UdpSocket::open starts its probe sequence from
// the result.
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

// Works on a zeroed, aligned copy, since address may point into the middle of a control message.
// At least the smaller of length and sizeof copy must be readable there.
std::optional<core::IpAddress> addressAt(const void* address, socklen_t length) {
    sockaddr_storage copy{};
    std::memcpy(&copy, address, std::min<std::size_t>(length, sizeof copy));
    return core::ipAddressOf(reinterpret_cast<const sockaddr*>(&copy), length);
}

// The result is not checked: a socket without time stamps still works, and Received::arrival then
// leaves its real time empty.
void stampArrivals(int fd) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

// The kernel stamps arrivals by CLOCK_REALTIME, so the departure's real time is read from that
// clock too. The steady time beside it has a counterpart in every arrival, stamped or not.
Stamp departure() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec), Clock::now()};
}

// The limit stays on the socket for all later packets, so the senders set it anew before each
// probe.
int setTtl(int fd, core::IpFamily family, int ttl) {
    const bool set = family == core::IpFamily::V6
                         ? setsockopt(fd, SOL_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl) == 0
                         : setsockopt(fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    return set ? 0 : errno;
}

// Writes error only on failure, which TcpSocket::open relies on when it tests for 0 afterwards.
// The caller owns the descriptor returned.
int openRawIcmp(core::IpFamily family, int& error) {
    const bool v6 = family == core::IpFamily::V6;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_RAW | SOCK_CLOEXEC,
                          v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP});
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // A raw socket sees all ICMP of the host; let the kernel pass only possible answers.
    bool filtered;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const AnswerRule& rule : kIcmp6Rules) ICMP6_FILTER_SETPASS(rule.type, &filter);
        filtered = setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
    } else {
        // A set bit blocks its type.
        icmp_filter filter{~0u};
        // Clears the type's bit: type 3 turns 0xffffffff into 0xfffffff7. The mask has 32 bits, so
        // a rule's type must be below 32.
        for (const AnswerRule& rule : kIcmpRules) filter.data &= ~(1u << rule.type);
        filtered = setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
    }
    if (!filtered) {
        // Saved before close, which may change errno.
        error = errno;
        ::close(fd);
        return -1;
    }
    stampArrivals(fd);
    return fd;
}

Received::Received(ReceiveBuffer& buffer) : buffer_(buffer) {}

// The span points into the shared buffer, so the next read overwrites it. An empty datagram gives
// an empty span, not nullopt, and so does not end a caller's loop.
std::optional<std::span<const std::uint8_t>> Received::read(int fd, int flags) {
    for (;;) {
        data = {buffer_.data(), buffer_.size()};
        // recvmsg overwrites the name and control lengths, so the header is rebuilt on each pass.
        message = {};
        message.msg_name = &name;
        message.msg_namelen = sizeof name;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // With MSG_DONTWAIT an empty queue fails at once, and the nullopt ends the caller's loop.
        const ssize_t got = recvmsg(fd, &message, flags | MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        return std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(got));
    }
}

// Reads the control data of the last successful read, so it must come before the next one.
Stamp Received::arrival() {
    Stamp at{std::nullopt, Clock::now()};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        at.real = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    }
    return at;
}

std::optional<Received::ExtendedError> Received::extendedError(core::IpFamily family) {
    const bool v6 = family == core::IpFamily::V6;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        const bool extended = v6 ? c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR
                                 : c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
        if (!extended) continue;
        sock_extended_err error;
        std::memcpy(&error, CMSG_DATA(c), sizeof error);
        // Errors the host raised itself have another origin and are no node's answer.
        if (error.ee_origin != (v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP)) continue;
        // The offender's address lies right behind the error in the control data, so it is looked
        // up there and not behind the local copy.
        const auto offender =
            addressAt(SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                      v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
        if (!offender) continue;
        return ExtendedError{error.ee_type, error.ee_code, error.ee_info, *offender};
    }
    return std::nullopt;
}

}  // namespace probe

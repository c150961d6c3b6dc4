// The ICMP socket on Linux: ping (datagram) socket with its error queue, or raw socket.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "trace/probe/icmp_socket.h"
#include "trace/probe/privileges.h"

namespace probe {
namespace {

using Clock = std::chrono::steady_clock;

// Large enough for the biggest IPv4 datagram, so nothing we accept is ever cut.
constexpr std::size_t kBufferSize = 65536;

std::uint16_t randomIdentifier() {
    std::uint16_t value = 0;
    while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        if (errno != EINTR) break;
    }
    return value;
}

timespec toTimespec(Clock::duration left) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

bool isPermissionError(int error) { return error == EACCES || error == EPERM; }

}  // namespace

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

bool IcmpSocket::openPing(int& error) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    const int on = 1;
    if (setsockopt(fd_, SOL_IP, IP_RECVERR, &on, sizeof on) != 0) {
        error = errno;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // The kernel puts the bound "port" into the identifier field, so we choose it by binding.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    bool bound = false;
    for (int attempt = 0; attempt < 8 && !bound; ++attempt) {
        local.sin_port = htons(randomIdentifier());
        bound = bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    if (!bound) {
        local.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    socklen_t length = sizeof local;
    const bool named = getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    if (!named || local.sin_port == 0) {
        error = named ? EADDRINUSE : errno;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    identifier_ = ntohs(local.sin_port);
    ping_ = true;
    return true;
}

bool IcmpSocket::openRaw(int& error) {
    fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    // A raw socket sees all ICMP of the host; let the kernel pass only possible answers.
    icmp_filter filter{};
    filter.data = ~((1u << kEchoReply) | (1u << kTimeExceeded) | (1u << kDestinationUnreachable));
    if (setsockopt(fd_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
        error = errno;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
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
        return true;
    }
    const int error = choice == SocketChoice::Ping ? pingError : rawError;
    if (isPermissionError(pingError) || isPermissionError(rawError)) {
        why = permissionAdvice(helperPath());
    } else {
        why = std::string("cannot open an ICMP socket: ") + std::strerror(error);
    }
    return false;
}

std::optional<Answer> IcmpSocket::receiveRaw(const ProbeKey& key, Clock::time_point& at) {
    for (;;) {
        const ssize_t got = recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        at = Clock::now();
        const auto answer =
            matchRawPacket(std::span(buffer_.data(), static_cast<std::size_t>(got)), key);
        if (answer) return answer;
    }
}

std::optional<Answer> IcmpSocket::receivePing(const ProbeKey& key, Clock::time_point& at) {
    // ICMP errors about our requests wait in the error queue.
    for (;;) {
        sockaddr_in original{};
        iovec data{buffer_.data(), buffer_.size()};
        alignas(cmsghdr) char control[512];
        msghdr message{};
        message.msg_name = &original;
        message.msg_namelen = sizeof original;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        at = Clock::now();
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            if (error.ee_origin != SO_EE_ORIGIN_ICMP) continue;
            sockaddr_in offender;
            std::memcpy(&offender,
                        SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(c))),
                        sizeof offender);
            const auto answer = matchPingError(
                std::span(buffer_.data(), static_cast<std::size_t>(got)), original.sin_addr.s_addr,
                offender.sin_addr.s_addr, error.ee_type, error.ee_code, key);
            if (answer) return answer;
        }
    }
    // Echo replies come as ordinary datagrams, ICMP header first.
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        at = Clock::now();
        const auto answer = matchPingReply(std::span(buffer_.data(), static_cast<std::size_t>(got)),
                                           from.sin_addr.s_addr, key);
        if (answer) return answer;
    }
}

int IcmpSocket::sendTo(const std::vector<std::uint8_t>& packet, std::uint32_t destination) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    const bool sent = sendto(fd_, packet.data(), packet.size(), 0,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
    return sent ? 0 : errno;
}

ProbeOutcome IcmpSocket::probe(const ProbeRequest& request) {
    const ProbeKey key{identifier_, ++sequence_, request.destination};
    const auto packet = buildEchoRequest(key.identifier, key.sequence, request.dataSize);
    const int ttl = request.ttl;
    if (setsockopt(fd_, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0) return {};

    auto sent = Clock::now();
    if (int error = sendTo(packet, request.destination)) {
        // A ping socket fails the next send with the errno of a queued ICMP error, such as a
        // duplicate of an earlier probe's answer; the failure clears it, so try once more.
        sent = Clock::now();
        if (ping_) error = sendTo(packet, request.destination);
        if (error) {
            ProbeOutcome unsent;
            unsent.sendError = error;
            return unsent;
        }
    }
    const auto deadline = sent + request.timeout;
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        pollfd watch{fd_, POLLIN, 0};
        const timespec wait = toTimespec(left);
        const int ready = ppoll(&watch, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return {};
        if (ready == 0) return {};
        if (ready > 0) {
            Clock::time_point received;
            const auto answer = ping_ ? receivePing(key, received) : receiveRaw(key, received);
            if (answer) {
                return {answer,
                        std::chrono::duration_cast<std::chrono::microseconds>(received - sent)};
            }
        }
        if (Clock::now() >= deadline) return {};
    }
}

}  // namespace probe

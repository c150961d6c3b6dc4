// ostrelle-test-late-echo MS [4|6]: answers every echo request of the family (4 unless told) after
// a fixed delay, for late-reply tests on kernels without netem (chain.sh starts it in the target
// and mutes the kernel's echo).
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/net/echo_request_socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// One thread both listens and sends. Each echo request read from the raw socket is turned into its
// finished reply at once and queued with its sender's address and a due time. The front entry's
// remaining time bounds the next poll, and after each wake-up every reply that has come due is
// sent from the front.
struct Pending {
    Clock::time_point due;
    sockaddr_storage to;
    socklen_t length;
    std::vector<std::uint8_t> reply;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    const bool v6 = argc == 3 && std::string(argv[2]) == "6";
    const int fd = testnet::openEchoRequestSocket(v6);
    if (fd < 0) return 1;
    std::puts("ready");
    std::fflush(stdout);

    std::deque<Pending> pending;  // in due order, since the delay is the same for all
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        int wait = -1;
        if (!pending.empty()) {
            const auto left = pending.front().due - Clock::now();
            wait = static_cast<int>(
                std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, wait) > 0) {
            Pending next{};
            next.length = sizeof next.to;
            const ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&next.to), &next.length);
            // IPv4 comes with its IP header; over IPv6 the kernel keeps it and sets the checksum.
            const std::size_t header = got > 0 && !v6 ? (buffer[0] & 0x0f) * 4u : 0;
            const std::uint8_t request = v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
            if (got > 0 && static_cast<std::size_t>(got) >= header + 8 &&
                buffer[header] == request) {
                next.reply.assign(buffer.begin() + header, buffer.begin() + got);
                next.reply[0] = v6 ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
                if (!v6) testnet::setIcmpChecksum(next.reply);
                next.due = Clock::now() + delay;
                pending.push_back(std::move(next));
            }
        }
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            const auto& next = pending.front();
            sendto(fd, next.reply.data(), next.reply.size(), 0,
                   reinterpret_cast<const sockaddr*>(&next.to), next.length);
            pending.pop_front();
        }
    }
}

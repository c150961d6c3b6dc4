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

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    sockaddr_storage to;
    socklen_t length;
    std::vector<std::uint8_t> reply;
};

void setChecksum(std::vector<std::uint8_t>& icmp) {
    icmp[2] = icmp[3] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < icmp.size(); i += 2) {
        sum += static_cast<std::uint32_t>(icmp[i] << 8) | (i + 1 < icmp.size() ? icmp[i + 1] : 0);
    }
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    icmp[2] = static_cast<std::uint8_t>(~sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(~sum);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    const bool v6 = argc == 3 && std::string(argv[2]) == "6";
    const int fd =
        v6 ? socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6) : socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return 1;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &filter);
        setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        icmp_filter filter{~(1u << ICMP_ECHO)};
        setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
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
                if (!v6) setChecksum(next.reply);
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

// ostrelle-test-late-echo: answers every echo request after a fixed delay, for late-reply
// tests on kernels without netem (chain.sh starts it in the target and mutes the kernel's echo).
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    sockaddr_in to;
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
    if (argc != 2) return 2;
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return 1;
    icmp_filter filter{~(1u << ICMP_ECHO)};
    setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);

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
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            const std::size_t header = got > 0 ? (buffer[0] & 0x0f) * 4u : 0;
            if (got > 0 && static_cast<std::size_t>(got) >= header + 8 &&
                buffer[header] == ICMP_ECHO) {
                std::vector<std::uint8_t> reply(buffer.begin() + header, buffer.begin() + got);
                reply[0] = ICMP_ECHOREPLY;
                setChecksum(reply);
                pending.push_back({Clock::now() + delay, from, std::move(reply)});
            }
        }
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            const auto& next = pending.front();
            sendto(fd, next.reply.data(), next.reply.size(), 0,
                   reinterpret_cast<const sockaddr*>(&next.to), sizeof next.to);
            pending.pop_front();
        }
    }
}

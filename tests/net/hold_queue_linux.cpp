// ostrelle-test-hold-queue QUEUE MS: passes every packet of netfilter queue QUEUE on MS
// milliseconds after it came in, for delayed-path chains on kernels without netem. It speaks
// nfnetlink itself (bind the queue, metadata only, one verdict per packet), so no library is
// needed; chain.sh starts one in each router and sends the packets it forwards through it, by
// iptables or ip6tables: a queue takes both families' packets (kernels since 3.8 bind a queue
// whatever family the bind names).
#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Appends one netlink attribute.
void attribute(std::vector<char>& message, std::uint16_t type, const void* data,
               std::size_t length) {
    nlattr header{static_cast<std::uint16_t>(NLA_HDRLEN + length), type};
    const std::size_t at = message.size();
    message.resize(at + NLA_ALIGN(NLA_HDRLEN + length), 0);
    std::memcpy(message.data() + at, &header, sizeof header);
    std::memcpy(message.data() + at + NLA_HDRLEN, data, length);
}

// A queue message of this type: netlink header, nfnetlink header, then attributes.
std::vector<char> queueMessage(std::uint16_t type, std::uint16_t queue, std::uint16_t flags) {
    std::vector<char> message(NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg)), 0);
    auto* header = reinterpret_cast<nlmsghdr*>(message.data());
    header->nlmsg_type = static_cast<std::uint16_t>(NFNL_SUBSYS_QUEUE << 8 | type);
    header->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
    auto* family = reinterpret_cast<nfgenmsg*>(message.data() + NLMSG_HDRLEN);
    family->nfgen_family = AF_UNSPEC;
    family->version = NFNETLINK_V0;
    family->res_id = htons(queue);
    return message;
}

bool send(int fd, std::vector<char> message) {
    reinterpret_cast<nlmsghdr*>(message.data())->nlmsg_len =
        static_cast<std::uint32_t>(message.size());
    return ::send(fd, message.data(), message.size(), 0) == static_cast<ssize_t>(message.size());
}

struct Held {
    Clock::time_point due;
    std::uint32_t id;  // network byte order, as it came
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto queue = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::chrono::milliseconds delay(std::atoi(argv[2]));
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // wake when due, not up to 50 us later
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return 1;

    std::vector<char> bind = queueMessage(NFQNL_MSG_CONFIG, queue, 0);
    const nfqnl_msg_config_cmd command{NFQNL_CFG_CMD_BIND, 0, htons(AF_INET)};
    attribute(bind, NFQA_CFG_CMD, &command, sizeof command);
    std::vector<char> params = queueMessage(NFQNL_MSG_CONFIG, queue, 0);
    nfqnl_msg_config_params copy{};
    copy.copy_mode = NFQNL_COPY_META;
    attribute(params, NFQA_CFG_PARAMS, &copy, sizeof copy);
    if (!send(fd, bind) || !send(fd, params)) return 1;

    std::deque<Held> held;  // in due order, since the delay is the same for all
    std::vector<char> buffer(65536);
    for (;;) {
        // To the nanosecond, so each router holds its packets as long as asked and no longer.
        timespec wait{};
        timespec* until = nullptr;
        if (!held.empty()) {
            const auto left = std::max(Clock::duration::zero(), held.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            until = &wait;
        }
        pollfd watch{fd, POLLIN, 0};
        if (::ppoll(&watch, 1, until, nullptr) > 0) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            auto left = static_cast<unsigned>(got > 0 ? got : 0);
            for (auto* m = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(m, left);
                 m = NLMSG_NEXT(m, left)) {
                if (m->nlmsg_type != (NFNL_SUBSYS_QUEUE << 8 | NFQNL_MSG_PACKET)) continue;
                const int start = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg));
                for (int at = start; at + NLA_HDRLEN <= static_cast<int>(m->nlmsg_len);) {
                    const auto* a =
                        reinterpret_cast<const nlattr*>(reinterpret_cast<const char*>(m) + at);
                    if (a->nla_len < NLA_HDRLEN) break;
                    if ((a->nla_type & NLA_TYPE_MASK) == NFQA_PACKET_HDR) {
                        nfqnl_msg_packet_hdr packet{};
                        std::memcpy(&packet, reinterpret_cast<const char*>(a) + NLA_HDRLEN,
                                    sizeof packet);
                        held.push_back({Clock::now() + delay, packet.packet_id});
                    }
                    at += NLA_ALIGN(a->nla_len);
                }
            }
        }
        while (!held.empty() && held.front().due <= Clock::now()) {
            std::vector<char> verdict = queueMessage(NFQNL_MSG_VERDICT, queue, 0);
            const nfqnl_msg_verdict_hdr accept{htonl(NF_ACCEPT), held.front().id};
            attribute(verdict, NFQA_VERDICT_HDR, &accept, sizeof accept);
            send(fd, verdict);
            held.pop_front();
        }
    }
}

// ostrelle-test-forged-error 4|6 TYPE CODE REST [hop-by-hop]: answers every echo request of the
// family with the ICMP error TYPE/CODE, its 4 bytes after the checksum set to REST (a too-big
// error's MTU), quoting the request, from this node's own address; with hop-by-hop the quoted
// IPv6 packet carries a hop-by-hop header in front of the request. Writes "ready" once it
// listens. Run in a target whose kernel ignores echo requests.
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void setChecksum(Bytes& icmp) {
    icmp[2] = icmp[3] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < icmp.size(); i += 2) {
        sum += static_cast<std::uint32_t>(icmp[i] << 8) | (i + 1 < icmp.size() ? icmp[i + 1] : 0);
    }
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    icmp[2] = static_cast<std::uint8_t>(~sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(~sum);
}

// The IPv6 packet the request came in, rebuilt: a raw ICMPv6 socket hands up no IPv6 header.
Bytes ipv6Packet(const in6_addr& from, const in6_addr& to, const Bytes& request, bool hopByHop) {
    const Bytes options{58, 0, 1, 4, 0, 0, 0, 0};  // then ICMPv6; PadN of 4
    const std::size_t payload = request.size() + (hopByHop ? options.size() : 0);
    Bytes packet{0x60,
                 0,
                 0,
                 0,
                 std::uint8_t(payload >> 8),
                 std::uint8_t(payload),
                 std::uint8_t(hopByHop ? 0 : 58),
                 1};
    const auto* f = reinterpret_cast<const std::uint8_t*>(&from);
    const auto* t = reinterpret_cast<const std::uint8_t*>(&to);
    packet.insert(packet.end(), f, f + 16);
    packet.insert(packet.end(), t, t + 16);
    if (hopByHop) packet.insert(packet.end(), options.begin(), options.end());
    packet.insert(packet.end(), request.begin(), request.end());
    return packet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return 2;
    const bool v6 = std::string(argv[1]) == "6";
    const auto type = static_cast<std::uint8_t>(std::atoi(argv[2]));
    const auto code = static_cast<std::uint8_t>(std::atoi(argv[3]));
    const auto rest = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const bool hopByHop = argc == 6 && std::string(argv[5]) == "hop-by-hop";
    const int fd =
        v6 ? socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6) : socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return 1;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &filter);
        const int on = 1;
        if (setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) != 0 ||
            setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0) {
            return 1;
        }
    } else {
        icmp_filter filter{~(1u << ICMP_ECHO)};
        if (setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) return 1;
    }
    std::puts("ready");
    std::fflush(stdout);

    Bytes buffer(65536);
    for (;;) {
        sockaddr_storage from{};
        alignas(cmsghdr) char control[256];
        iovec data{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd, &message, 0);
        if (got <= 0) continue;
        Bytes quoted;
        if (v6) {
            in6_addr to{};
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                // An in6_pktinfo, whose address comes first (RFC 3542).
                if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO)
                    std::memcpy(&to, CMSG_DATA(c), sizeof to);
            }
            sockaddr_in6 sender;
            std::memcpy(&sender, &from, sizeof sender);
            quoted = ipv6Packet(sender.sin6_addr, to, Bytes(buffer.begin(), buffer.begin() + got),
                                hopByHop);
        } else {
            // The IP header and the first 8 bytes of the request, as RFC 792 has it.
            const std::size_t header = (buffer[0] & 0x0f) * 4u;
            if (static_cast<std::size_t>(got) < header + 8) continue;
            quoted.assign(buffer.begin(), buffer.begin() + header + 8);
        }
        Bytes error(8 + quoted.size());
        error[0] = type;
        error[1] = code;
        for (int i = 0; i < 4; ++i) error[4 + i] = std::uint8_t(rest >> (24 - 8 * i));
        std::copy(quoted.begin(), quoted.end(), error.begin() + 8);
        // Over IPv6 the kernel sets the checksum, as it covers the addresses.
        if (!v6) setChecksum(error);
        sendto(fd, error.data(), error.size(), 0, reinterpret_cast<const sockaddr*>(&from),
               message.msg_namelen);
    }
}

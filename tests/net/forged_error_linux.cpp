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

#include "tests/net/echo_request_socket.h"
#include "tests/net/received_datagram.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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
    const int fd = testnet::openEchoRequestSocket(v6);
    if (fd < 0) return 1;
    const int on = 1;
    if (v6 && setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0) return 1;
    std::puts("ready");
    std::fflush(stdout);

    Bytes buffer(65536);
    testnet::ReceivedDatagram<sockaddr_storage> datagram;
    for (;;) {
        const ssize_t got = datagram.read(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) continue;
        Bytes quoted;
        if (v6) {
            // An in6_pktinfo, whose address comes first (RFC 3542).
            const in6_addr to =
                datagram.controlData<in6_addr>(IPPROTO_IPV6, IPV6_PKTINFO).value_or(in6_addr{});
            sockaddr_in6 sender;
            std::memcpy(&sender, &datagram.from, sizeof sender);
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
        if (!v6) testnet::setIcmpChecksum(error);
        sendto(fd, error.data(), error.size(), 0, reinterpret_cast<const sockaddr*>(&datagram.from),
               datagram.message.msg_namelen);
    }
}

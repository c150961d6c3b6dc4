// What the stand-in ICMP answerers share: a raw socket that sees the echo requests of its family
// alone, and the checksum of an ICMP message they send back over IPv4.
#pragma once

#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace testnet {

// -1 when it cannot be opened or filtered.
inline int openEchoRequestSocket(bool v6) {
    const int fd =
        v6 ? socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6) : socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return -1;
    bool filtered;
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &filter);
        filtered = setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
    } else {
        icmp_filter filter{~(1u << ICMP_ECHO)};  // a set bit blocks its type
        filtered = setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
    }
    if (filtered) return fd;
    close(fd);
    return -1;
}

// Fills in the checksum of an ICMP message to send over IPv4; over IPv6 the kernel sets it, as it
// covers the addresses.
inline void setIcmpChecksum(std::vector<std::uint8_t>& icmp) {
    icmp[2] = icmp[3] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < icmp.size(); i += 2) {
        sum += static_cast<std::uint32_t>(icmp[i] << 8) | (i + 1 < icmp.size() ? icmp[i + 1] : 0);
    }
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    icmp[2] = static_cast<std::uint8_t>(~sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(~sum);
}

}  // namespace testnet

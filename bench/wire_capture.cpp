// The capture is a packet socket bound to the interface; the kernel stamps each packet as it
// hands it to the device or takes it from it, which is when it is on the wire.
#include "bench/wire_capture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

#include "tests/net/received_datagram.h"

namespace bench {

namespace {

// Whether an IP packet is an echo request (true), an ICMP answer to one (false), or neither.
std::optional<bool> icmpRole(const unsigned char* p, std::size_t size, std::uint16_t protocol) {
    if (protocol == ETH_P_IP && size >= 20 && p[9] == IPPROTO_ICMP) {
        // The low four bits of the first byte count the IPv4 header in 32-bit words: 0x45 gives 5
        // * 4 = 20, so the ICMP type is p[20]; with one word of options, 0x46 puts it at p[24].
        const std::size_t header = (p[0] & 0x0f) * 4u;
        if (size <= header) return std::nullopt;
        switch (p[header]) {
            case 8:
                return true;
            case 0:   // echo reply
            case 3:   // destination unreachable
            case 11:  // time exceeded
            case 12:  // parameter problem
                return false;
        }
    } else if (protocol == ETH_P_IPV6 && size > 40 && p[6] == IPPROTO_ICMPV6) {
        // The IPv6 header is a fixed 40 bytes and p[6] named ICMPv6 as what follows it, so the
        // type is the first byte after it.
        const unsigned type = p[40];
        if (type == 128) return true;
        // Errors (1 to 4) and the echo reply; neighbour discovery and listener reports are not.
        if (type == 129 || (type >= 1 && type <= 4)) return false;
    }
    // ICMP types not listed above end here too, and take() drops whatever has no role.
    return std::nullopt;
}

}  // namespace

double wallClockMs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The same conversion as for the stamps in take(), so a start time from here can be subtracted
    // from a packet's time.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

WireCapture::~WireCapture() {
    if (fd_ >= 0) ::close(fd_);
}

bool WireCapture::open(const std::string& interface, std::string& why) {
    const unsigned index = ::if_nametoindex(interface.c_str());
    if (index == 0) {
        why = "no interface " + interface;
        return false;
    }
    // SOCK_DGRAM has the kernel strip the link-layer header, so the data begins at the IP header
    // as icmpRole() expects. ETH_P_ALL is what lets the socket see outgoing packets as well as
    // incoming ones.
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd_ < 0) {
        why = std::string("packet socket: ") + std::strerror(errno);
        return false;
    }
    // Without the timestamp option no packet would carry SCM_TIMESTAMPNS, and take() skips packets
    // that have no stamp.
    const int on = 1;
    const int buffer = 1 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ALL);
    link.sll_ifindex = static_cast<int>(index);
    // On failure fd_ stays open and the destructor closes it.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0) {
        why = "binding the packet socket to " + interface + ": " + std::strerror(errno);
        return false;
    }
    take();  // what crossed before the bind took effect is no one's
    return true;
}

std::vector<WirePacket> WireCapture::take() {
    std::vector<WirePacket> packets;
    unsigned char data[256];  // the headers are all that is read
    testnet::ReceivedDatagram<sockaddr_ll> datagram;
    for (;;) {
        // MSG_DONTWAIT makes the read fail once the queue is empty, which ends the loop. MSG_TRUNC
        // reports the packet's full length even when it exceeds the buffer, hence the std::min
        // below.
        const ssize_t got = datagram.read(fd_, data, sizeof data, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0) break;
        const sockaddr_ll& from = datagram.from;
        const auto role =
            icmpRole(data, std::min<std::size_t>(got, sizeof data), ntohs(from.sll_protocol));
        // Requests count only when outgoing and answers only when not: another host's ping coming
        // in has role true but is not outgoing, so it is dropped, as is our own reply to it.
        if (!role || *role != (from.sll_pkttype == PACKET_OUTGOING)) continue;
        const auto at = datagram.controlData<timespec>(SOL_SOCKET, SCM_TIMESTAMPNS);
        if (!at) continue;
        // The IPv4 TTL, or the IPv6 hop limit.
        const int ttl = ntohs(from.sll_protocol) == ETH_P_IP ? data[8] : data[7];
        packets.push_back(
            {static_cast<double>(at->tv_sec) * 1e3 + static_cast<double>(at->tv_nsec) / 1e6, *role,
             *role ? ttl : 0});
    }
    return packets;
}

// Relies on packets being in time order, as take() returns them. firstProbe is relative to
// startMs, while lastAnswer stays on the wall clock.
WireStages stagesOf(const std::vector<WirePacket>& packets, double startMs) {
    WireStages stages;
    std::vector<double> gaps;
    double answered = -1;
    for (const WirePacket& packet : packets) {
        if (packet.ms < startMs) continue;
        if (packet.sent) {
            if (++stages.probes == 1) stages.firstProbe = packet.ms - startMs;
            if (answered >= 0) gaps.push_back(packet.ms - answered);
            // Forgetting the answer lets only the first request after it give a gap. Answers at 10
            // and 12 followed by requests at 13 and 14 yield one gap, 13 - 12 = 1.
            answered = -1;
        } else {
            ++stages.answers;
            stages.lastAnswer = answered = packet.ms;
        }
    }
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        const std::size_t n = gaps.size();
        // Four gaps give the mean of gaps[1] and gaps[2]; three give gaps[1].
        stages.answerGap = n % 2 ? gaps[n / 2] : (gaps[n / 2 - 1] + gaps[n / 2]) / 2;
    }
    return stages;
}

void printStages(const WireStages& stages) {
    std::fprintf(stderr, "first_probe_ms: %.3f\nanswer_gap_ms: %.4f\nwire_probes: %d %d\n",
                 stages.firstProbe, stages.answerGap, stages.probes, stages.answers);
}

std::vector<double> probeIntervals(const std::vector<WirePacket>& packets) {
    std::map<int, double> last;  // by TTL
    std::vector<double> intervals;
    for (const WirePacket& p : packets) {
        if (!p.sent) continue;
        if (const auto it = last.find(p.ttl); it != last.end())
            intervals.push_back(p.ms - it->second);
        // Each request becomes the base for the next of its TTL: requests at 0, 1000 and 2500 give
        // 1000 and 1500. A TTL seen once gives nothing.
        last[p.ttl] = p.ms;
    }
    return intervals;
}

void printIntervals(const std::vector<double>& intervals, double intervalMs) {
    // Guards the divisions by the count and the dereferenced min and max below.
    if (intervals.empty()) return;
    double sum = 0;
    int within = 0;
    for (const double i : intervals) {
        sum += i;
        // The comparison adds 1 or 0: with intervalMs 1000, an interval of 960 counts and one of
        // 940 does not.
        within += std::abs(i - intervalMs) <= intervalMs * 0.05;
    }
    std::fprintf(stderr,
                 "interval_mean_ms: %.3f\ninterval_min_ms: %.3f\ninterval_max_ms: %.3f\n"
                 "interval_within_5pct: %.3f\n",
                 sum / static_cast<double>(intervals.size()),
                 *std::min_element(intervals.begin(), intervals.end()),
                 *std::max_element(intervals.begin(), intervals.end()),
                 within / static_cast<double>(intervals.size()));
}

}  // namespace bench

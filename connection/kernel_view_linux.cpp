// The kernel's view over rtnetlink. The route is the kernel's own answer to a lookup for an
// address of the Internet, so its policy rules, tables, metrics and multipath choose it as they
// would for any traffic, and the cost does not grow with the size of the tables.
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "connection/kernel_view.h"
#include "core/poll_waiter.h"

namespace connection {
namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 500ms;
constexpr std::size_t kMostEntries = 100000;

// a.root-servers.net, 198.41.0.4 and 2001:503:ba3e::2:30: the Internet itself, which no local
// network routes on its own. Looking its route up sends nothing.
constexpr unsigned char kInternetV4[4] = {198, 41, 0, 4};
constexpr unsigned char kInternetV6[16] = {0x20, 0x01, 0x05, 0x03, 0xba, 0x3e, 0, 0,
                                           0,    0,    0,    0,    0,    0x02, 0, 0x30};

using Bytes = std::vector<unsigned char>;

template <class T>
void append(Bytes& body, const T& header) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&header);
    body.insert(body.end(), bytes, bytes + sizeof header);
}

void appendAttribute(Bytes& body, unsigned short type, const void* data, std::size_t size) {
    rtattr attribute{};
    attribute.rta_type = type;
    attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    append(body, attribute);
    const auto* bytes = static_cast<const unsigned char*>(data);
    body.insert(body.end(), bytes, bytes + size);
    body.resize(body.size() + RTA_ALIGN(size) - size);
}

// Calls found(type, data, size) for each attribute after the fixed part of a message.
template <class Fixed, class Found>
void forEachAttribute(const nlmsghdr& message, Found found) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Fixed))) return;
    auto* attribute = reinterpret_cast<const rtattr*>(
        static_cast<const char*>(NLMSG_DATA(&message)) + NLMSG_ALIGN(sizeof(Fixed)));
    int left = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(NLMSG_ALIGN(sizeof(Fixed))));
    for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left))
        found(attribute->rta_type, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
}

template <class Fixed>
const Fixed* fixedPart(const nlmsghdr& message) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Fixed))) return nullptr;
    return static_cast<const Fixed*>(NLMSG_DATA(&message));
}

// Sends one request on a socket of its own, so that an answer left unread cannot mix with the
// next, and hands each message of the answer to take until the answer ends, take returns
// false, or the deadline passes.
void ask(unsigned short type, unsigned short flags, const Bytes& body,
         core::Clock::time_point deadline, const std::function<bool(const nlmsghdr&)>& take) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return;
    constexpr unsigned kSequence = 1;
    Bytes request;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
    header.nlmsg_seq = kSequence;
    append(request, header);
    request.insert(request.end(), body.begin(), body.end());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return;
    }

    core::PollWaiter waiter;
    std::vector<std::uint32_t> buffer(16 * 1024);  // 64 KiB, aligned for the headers
    const std::size_t capacity = buffer.size() * sizeof buffer[0];
    bool more = true;
    while (more && waiter.waitReadable(fd, deadline) == core::WaitResult::Ready) {
        sockaddr_nl from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer.data(), capacity, MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A datagram larger than the buffer has lost its end: the answer cannot be read whole.
        if (n <= 0 || static_cast<std::size_t>(n) > capacity) break;
        if (from.nl_pid != 0) continue;  // only the kernel answers
        int left = static_cast<int>(n);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             more && NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != kSequence) continue;
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR)
                more = false;
            else
                more = take(*message) && (message->nlmsg_flags & NLM_F_MULTI);
        }
    }
    ::close(fd);
}

// Dumps a table, handing each entry (with its fixed part of type Fixed) to take until take
// returns false.
template <class Fixed, class Take>
void dump(unsigned short request, unsigned short entry, core::Clock::time_point deadline,
          Take take) {
    Bytes body;
    append(body, Fixed{});
    ask(request, NLM_F_DUMP, body, deadline, [&take, entry](const nlmsghdr& message) {
        const Fixed* fixed = fixedPart<Fixed>(message);
        return message.nlmsg_type != entry || !fixed || take(*fixed, message);
    });
}

void readLinks(KernelView& view, core::Clock::time_point deadline) {
    dump<ifinfomsg>(
        RTM_GETLINK, RTM_NEWLINK, deadline, [&view](const ifinfomsg& info, const nlmsghdr&) {
            KernelLink link;
            link.index = info.ifi_index;
            if (info.ifi_flags & IFF_LOOPBACK)
                link.kind = LinkKind::Loopback;
            else if (info.ifi_type == ARPHRD_PPP || info.ifi_type == ARPHRD_RAWIP)
                link.kind = LinkKind::Modem;
            link.up = info.ifi_flags & IFF_UP;
            // Lower up: the carrier; running: operational (not dormant, as Wi-Fi while it
            // authenticates).
            link.carrier = (info.ifi_flags & IFF_LOWER_UP) && (info.ifi_flags & IFF_RUNNING);
            view.links.push_back(link);
            return view.links.size() < kMostEntries;
        });
}

void readAddresses(KernelView& view, core::Clock::time_point deadline) {
    dump<ifaddrmsg>(
        RTM_GETADDR, RTM_NEWADDR, deadline,
        [&view](const ifaddrmsg& info, const nlmsghdr& message) {
            const bool v4 = info.ifa_family == AF_INET;
            if (!v4 && info.ifa_family != AF_INET6) return true;
            const std::size_t size = v4 ? 4 : 16;
            KernelAddress found;
            found.link = static_cast<int>(info.ifa_index);
            found.address.family = v4 ? core::IpFamily::V4 : core::IpFamily::V6;
            // The interface's own address is IFA_LOCAL where the kernel gives one
            // (IFA_ADDRESS is then the peer's), else IFA_ADDRESS.
            bool local = false, any = false;
            forEachAttribute<ifaddrmsg>(
                message, [&](unsigned short type, const void* data, std::size_t length) {
                    if ((type != IFA_LOCAL && (type != IFA_ADDRESS || local)) || length != size)
                        return;
                    std::memcpy(found.address.bytes.data(), data, size);
                    local = local || type == IFA_LOCAL;
                    any = true;
                });
            if (any) view.addresses.push_back(found);
            return view.addresses.size() < kMostEntries;
        });
}

std::optional<int> routeLink(unsigned char family, const unsigned char* destination,
                             std::size_t size, core::Clock::time_point deadline) {
    Bytes body;
    rtmsg route{};
    route.rtm_family = family;
    route.rtm_dst_len = static_cast<unsigned char>(size * 8);
    append(body, route);
    appendAttribute(body, RTA_DST, destination, size);
    std::optional<int> link;
    // Without a route, or with a reject route, the answer is an error and link stays empty.
    ask(RTM_GETROUTE, 0, body, deadline, [&link](const nlmsghdr& message) {
        const rtmsg* found = fixedPart<rtmsg>(message);
        if (message.nlmsg_type != RTM_NEWROUTE || !found || found->rtm_type != RTN_UNICAST)
            return false;
        forEachAttribute<rtmsg>(message,
                                [&](unsigned short type, const void* data, std::size_t length) {
                                    int index = 0;
                                    if (type != RTA_OIF || length != sizeof index) return;
                                    std::memcpy(&index, data, sizeof index);
                                    link = index;
                                });
        return false;
    });
    return link;
}

}  // namespace

KernelView readKernelView() {
    const core::Clock::time_point deadline = core::Clock::now() + kBound;
    KernelView view;
    readLinks(view, deadline);
    readAddresses(view, deadline);
    view.ipv4Route = routeLink(AF_INET, kInternetV4, sizeof kInternetV4, deadline);
    view.ipv6Route = routeLink(AF_INET6, kInternetV6, sizeof kInternetV6, deadline);
    return view;
}

}  // namespace connection

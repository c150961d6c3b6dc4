// The kernel's view over rtnetlink: dumps of its links and addresses, and its own route lookup.
#include <linux/if.h>
#include <linux/if_arp.h>

#include <cstring>

#include "connection/kernel_view.h"
#include "core/route_lookup.h"
#include "core/rtnetlink_linux.h"

namespace connection {
namespace {

using namespace std::chrono_literals;
using core::rtnetlink::Answer;
using core::rtnetlink::dump;
using core::rtnetlink::forEachAttribute;

// Fills a KernelView in three steps: links, addresses, then the route lookup. All share one
// deadline, so time spent in one step is lost to the next, and a view may come back partly filled.
constexpr auto kBound = 500ms;
constexpr std::size_t kMostEntries = 100000;

// A dump, asked again once when the kernel says its table changed meanwhile (another program,
// or namespace, changing links and addresses); true when one came whole.
template <class Dump>
bool dumpWhole(Dump dumpOnce) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer answer = dumpOnce();
        if (answer != Answer::Interrupted) return answer == Answer::Whole;
    }
    return false;
}

Answer readLinks(KernelView& view, core::Clock::time_point deadline) {
    view.links.clear();
    return dump<ifinfomsg>(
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

Answer readAddresses(KernelView& view, core::Clock::time_point deadline) {
    view.addresses.clear();
    return dump<ifaddrmsg>(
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

}  // namespace

KernelView readKernelView() {
    const core::Clock::time_point deadline = core::Clock::now() + kBound;
    KernelView view;
    const bool links = dumpWhole([&] { return readLinks(view, deadline); });
    const bool addresses = dumpWhole([&] { return readAddresses(view, deadline); });
    const core::InternetRoutes routes = core::lookUpInternetRoutes(deadline);
    view.ipv4Route = routes.ipv4;
    view.ipv6Route = routes.ipv6;
    view.whole = links && addresses && routes.answered;
    return view;
}

}  // namespace connection

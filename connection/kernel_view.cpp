// The rules that turn the kernel's routes, links and addresses into the flag word's bits.
#include "connection/kernel_view.h"

#include <algorithm>
#include <unordered_map>

namespace connection {

ConnectedState stateOfKernel(const KernelView& view) {
    std::unordered_map<int, const KernelLink*> links;
    for (const KernelLink& l : view.links) links.emplace(l.index, &l);
    const auto linkOf = [&links](int index) -> const KernelLink* {
        const auto it = links.find(index);
        return it == links.end() ? nullptr : it->second;
    };

    ConnectedState state;
    state.whole = view.whole;
    for (const std::optional<int>& route : {view.ipv4Route, view.ipv6Route}) {
        const KernelLink* link = route ? linkOf(*route) : nullptr;
        // A route over a link without carrier leads nowhere, though the kernel keeps it.
        if (!link || !link->up || !link->carrier) continue;
        state.result = 1;
        state.flags |= link->kind == LinkKind::Modem ? kConnectionModem : kConnectionLan;
    }

    const bool otherUp = std::any_of(view.links.begin(), view.links.end(), [](const KernelLink& l) {
        return l.up && l.kind != LinkKind::Loopback;
    });
    if (!otherUp) state.flags |= kConnectionOffline;
    const bool configured =
        std::any_of(view.addresses.begin(), view.addresses.end(), [&](const KernelAddress& a) {
            const KernelLink* link = linkOf(a.link);
            return link && link->up && link->kind != LinkKind::Loopback &&
                   !core::isLinkLocalV4(a.address) && !core::isLinkLocalV6(a.address);
        });
    if (configured) state.flags |= kConnectionConfigured;
    return state;
}

}  // namespace connection

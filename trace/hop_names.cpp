// When hop names are looked up and given up, and what a name adds to its line.
#include "trace/hop_names.h"

#include "core/name_lookups.h"

namespace trace {

HopNames::HopNames(core::NameLookups& lookups, HopLines& lines)
    : lookups_(lookups), lines_(lines) {}

HopNames::~HopNames() { lookups_.abandon(); }

void HopNames::show(bool on) {
    if (on == shown_) return;
    shown_ = on;
    if (!on) return giveUp();
    lookUpNewHops();
    lookups_.prepare();
}

void HopNames::prepare() {
    if (shown_) lookups_.prepare();
}

void HopNames::traceStarted() {
    lookups_.abandon();
    hops_.clear();
}

void HopNames::traceStopped() {
    lookups_.abandon();
    // The stopped trace's hops are not asked for again at its end, only when shown anew.
    for (Hop& hop : hops_) hop.asked = true;
}

void HopNames::hopReported(const core::IpAddress& address) { hops_.push_back({address}); }

void HopNames::lookUpNewHops() {
    if (!shown_) return;
    for (std::size_t hop = 0; hop < hops_.size(); ++hop) {
        if (hops_[hop].asked) continue;
        hops_[hop].asked = true;
        lookups_.lookUp(hops_[hop].address, kHopNameBound, [this, hop](const std::string& name) {
            lines_.hopNamed(hop, hops_[hop].address, name);
        });
    }
}

void HopNames::giveUp() {
    lookups_.abandon();
    // Asked again when shown again; a line named meanwhile no longer reads as the trace wrote it.
    for (Hop& hop : hops_) hop.asked = false;
}

}  // namespace trace

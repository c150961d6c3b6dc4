// The ring of rounds behind the monitor's chart.
#include "trace/round_samples.h"

#include <algorithm>

namespace trace {

// Keeps a ring in which a round's number modulo the ring's size picks its slot, the same index in
// starts_, rounds_ and each TTL's row. clear gives it one slot at least, so the modulo has a
// divisor. beginRound must claim a slot before record can fill it, and samples reads the slots
// back in round order.
void RoundSamples::clear(std::size_t rounds) {
    starts_.assign(std::max<std::size_t>(rounds, 1), Time{});
    rounds_.assign(starts_.size(), 0);
    begun_ = 0;
    ttls_.clear();
}

void RoundSamples::beginRound(std::uint64_t round, Time at) {
    if (starts_.empty()) clear(1);
    const std::size_t slot = slotOf(round);
    starts_[slot] = at;
    rounds_[slot] = round;
    begun_ = round + 1;
    // Without this the replaced round's outcomes would show up under the new start time.
    for (auto& ttl : ttls_)
        if (!ttl.empty()) ttl[slot] = kNone;
}

void RoundSamples::record(std::uint64_t round, int ttl, std::int32_t roundTripUs) {
    if (starts_.empty() || ttl < 1 || round >= begun_) return;
    const std::size_t slot = slotOf(round);
    // With 3 slots, a late outcome of round 1 finds round 4 in slot 1 and is dropped.
    if (rounds_[slot] != round) return;
    if (ttls_.size() < static_cast<std::size_t>(ttl)) ttls_.resize(static_cast<std::size_t>(ttl));
    auto& values = ttls_[static_cast<std::size_t>(ttl - 1)];
    if (values.empty()) values.assign(starts_.size(), kNone);
    values[slot] = roundTripUs;
}

void RoundSamples::trimTo(int ttl) {
    if (ttls_.size() > static_cast<std::size_t>(std::max(ttl, 0)))
        ttls_.resize(static_cast<std::size_t>(std::max(ttl, 0)));
}

std::vector<RoundSamples::Sample> RoundSamples::samples(int ttl, Time since) const {
    std::vector<Sample> out;
    if (ttl < 1 || static_cast<std::size_t>(ttl) > ttls_.size()) return out;
    const auto& values = ttls_[static_cast<std::size_t>(ttl - 1)];
    if (values.empty()) return out;
    const std::uint64_t kept = std::min<std::uint64_t>(begun_, starts_.size());
    // With 3 slots and begun_ at 5, rounds 2, 3 and 4 come from slots 2, 0 and 1.
    for (std::uint64_t round = begun_ - kept; round < begun_; ++round) {
        const std::size_t slot = slotOf(round);
        if (starts_[slot] < since || values[slot] == kNone) continue;
        out.push_back({starts_[slot], values[slot]});
    }
    return out;
}

}  // namespace trace

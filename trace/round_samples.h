// Each TTL's round trips over the last minutes, for the monitor's chart: a ring of rounds, so
// that its memory stays the same however long the monitor runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trace {

class RoundSamples {
  public:
    using Time = std::chrono::system_clock::time_point;
    static constexpr std::int32_t kLost = -1;  // the probe's time-out passed
    static constexpr std::int32_t kNone = -2;  // no outcome (yet), or not probed

    struct Sample {
        Time at;                   // when its round began
        std::int32_t roundTripUs;  // or kLost
    };

    // Room for the last `rounds` rounds; forgets everything.
    void clear(std::size_t rounds);
    // Round `round` (0, 1, ... in turn) began at `at`; it takes the place of the oldest.
    void beginRound(std::uint64_t round, Time at);
    // The outcome of round's probe of ttl, a round trip or kLost; dropped when that round has
    // left the ring.
    void record(std::uint64_t round, int ttl, std::int32_t roundTripUs);
    // The rounds it has room for.
    std::size_t capacity() const { return starts_.size(); }
    // Forgets the TTLs beyond ttl.
    void trimTo(int ttl);
    // The outcomes of ttl in the rounds begun at or after since, oldest first.
    std::vector<Sample> samples(int ttl, Time since) const;

  private:
    std::size_t slotOf(std::uint64_t round) const { return round % starts_.size(); }

    std::vector<Time> starts_;                     // per slot: when its round began
    std::vector<std::uint64_t> rounds_;            // per slot: which round it holds
    std::uint64_t begun_ = 0;                      // rounds begun
    std::vector<std::vector<std::int32_t>> ttls_;  // [ttl - 1][slot], made at its first outcome
};

}  // namespace trace

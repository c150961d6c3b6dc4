// The table of probes in flight, and the round trip of one.
#include "trace/probe/flights.h"

#include <algorithm>

namespace probe {

std::chrono::microseconds roundTrip(const Stamp& sent, const Stamp& received) {
    using std::chrono::microseconds;
    const auto steady = std::chrono::duration_cast<microseconds>(received.steady - sent.steady);
    if (!sent.real || !received.real) return steady;
    const auto stamped = std::chrono::duration_cast<microseconds>(*received.real - *sent.real);
    // The kernel stamps an answer before the helper reads it, never after; a stamp that would put
    // it later, or before the probe left, comes from a clock set in between.
    if (stamped < microseconds::zero() || stamped > steady + microseconds(1000)) return steady;
    return stamped;
}

bool Flights::untaggedOut() const {
    return std::any_of(flights_.begin(), flights_.end(), [](const Flight& f) { return !f.tag; });
}

Clock::time_point Flights::nextDeadline() const {
    Clock::time_point next = Clock::time_point::max();
    for (const Flight& f : flights_) next = std::min(next, f.deadline);
    return next;
}

std::vector<Flight> Flights::expire(Clock::time_point now) {
    std::vector<Flight> expired;
    const auto due = [now](const Flight& f) { return f.deadline <= now; };
    std::copy_if(flights_.begin(), flights_.end(), std::back_inserter(expired), due);
    std::erase_if(flights_, due);
    return expired;
}

std::optional<Flight> Flights::take(core::IpFamily family, std::uint16_t sequence) {
    const auto it = std::find_if(flights_.begin(), flights_.end(), [&](const Flight& f) {
        return f.destination.family == family && f.sequence == sequence;
    });
    if (it == flights_.end()) return std::nullopt;
    Flight flight = *it;
    flights_.erase(it);
    return flight;
}

}  // namespace probe

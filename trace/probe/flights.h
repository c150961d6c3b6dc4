// The helper's probes in flight: what identifies each on the wire, when it left and when its
// wait ends; and a probe's round trip from the times the kernel stamped.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ip_address.h"

namespace probe {

using Clock = std::chrono::steady_clock;

// When a probe left or its answer came: by the system clock, which the kernel stamps on what
// it receives (nothing when it stamped nothing), and by the steady clock.
struct Stamp {
    std::optional<std::chrono::nanoseconds> real;  // since the system clock's epoch
    Clock::time_point steady;
};

// The round trip by the kernel's time stamps, as ping measures it, unless the system clock was
// set meanwhile (the stamps then disagree with the steady clock): then by the steady clock.
std::chrono::microseconds roundTrip(const Stamp& sent, const Stamp& received);

struct Flight {
    std::optional<std::uint64_t> tag;  // the id of a send request; nothing for a probe request
    core::IpAddress destination;
    std::uint16_t sequence = 0;  // of its family's socket
    Stamp sent;
    Clock::time_point deadline;  // no answer by then: it is answered "none"
    std::uint16_t port = 0;      // a UDP or TCP probe's destination port
};

class Flights {
  public:
    void add(const Flight& flight) { flights_.push_back(flight); }
    std::size_t size() const { return flights_.size(); }
    bool empty() const { return flights_.empty(); }
    const std::vector<Flight>& all() const { return flights_; }
    // A probe request waits for its answer: the helper reads no request until it has it.
    bool untaggedOut() const;
    // The first deadline to come; time_point::max() when nothing is in flight.
    Clock::time_point nextDeadline() const;
    // Takes out the flights whose deadline has come by now, in the order they left.
    std::vector<Flight> expire(Clock::time_point now);
    // Takes out the flight of family that carries sequence.
    std::optional<Flight> take(core::IpFamily family, std::uint16_t sequence);

  private:
    std::vector<Flight> flights_;  // in the order they left
};

}  // namespace probe

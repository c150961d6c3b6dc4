// The system's Internet connection state as the program relies on it: a result and a flag word.
#pragma once

#include <cstdint>

namespace connection {

// The bits of the flag word.
inline constexpr std::uint32_t kConnectionModem = 0x01;
inline constexpr std::uint32_t kConnectionLan = 0x02;
inline constexpr std::uint32_t kConnectionProxy = 0x04;
inline constexpr std::uint32_t kConnectionModemBusy = 0x08;
inline constexpr std::uint32_t kRasInstalled = 0x10;
inline constexpr std::uint32_t kConnectionOffline = 0x20;
inline constexpr std::uint32_t kConnectionConfigured = 0x40;

struct ConnectedState {
    std::int32_t result = 0;  // nonzero: the system has an Internet connection
    std::uint32_t flags = 0;  // stays 0 when the query writes nothing
    // False when the system's state could not be read whole just now: result and flags are
    // what was read, and no connection is not known to be missing.
    bool whole = true;
};

class ConnectedStateSource {
  public:
    virtual ~ConnectedStateSource() = default;
    // Asks the system anew on every call.
    virtual ConnectedState query() = 0;
};

// One answer of a source, asked for when made and given to every query after: the answers
// read from it agree, and the system is asked once for all of them.
class ConnectedStateSnapshot final : public ConnectedStateSource {
  public:
    explicit ConnectedStateSnapshot(ConnectedStateSource& source) : state_(source.query()) {}
    ConnectedState query() override { return state_; }

  private:
    ConnectedState state_;
};

}  // namespace connection

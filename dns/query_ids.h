// Where the IDs of MX queries come from, and the system's random source for them.
#pragma once

#include <cstdint>

namespace dns {

class QueryIdSource {
  public:
    virtual ~QueryIdSource() = default;
    virtual std::uint16_t nextId() = 0;
};

// IDs from getrandom(), so an off-path host cannot guess the ID of the next query.
class RandomQueryIds final : public QueryIdSource {
  public:
    std::uint16_t nextId() override;
};

}  // namespace dns

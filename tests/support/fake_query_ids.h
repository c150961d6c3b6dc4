// Test double of the query ID source: a new ID on every call, counting up, as the system's
// random source gives a fresh one for every query.
#pragma once

#include <cstdint>

#include "dns/query_ids.h"

namespace test {

class FakeQueryIds final : public dns::QueryIdSource {
  public:
    std::uint16_t next = 0x4242;
    std::uint16_t nextId() override { return next++; }
};

}  // namespace test

// Test double of the query ID source.
#pragma once

#include <cstdint>

#include "dns/query_ids.h"

namespace test {

class FakeQueryIds final : public dns::QueryIdSource {
  public:
    std::uint16_t id = 0x4242;
    std::uint16_t nextId() override { return id; }
};

}  // namespace test

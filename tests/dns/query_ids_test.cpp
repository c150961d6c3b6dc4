// The system's query IDs: each query gets a fresh one.
#include "dns/query_ids.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomQueryIds, IdsVary) {
    dns::RandomQueryIds ids;
    const std::uint16_t first = ids.nextId();
    bool varied = false;
    for (int i = 0; i < 16 && !varied; ++i) varied = ids.nextId() != first;
    EXPECT_TRUE(varied);
}

}  // namespace

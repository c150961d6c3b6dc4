// The secret buffer: what it holds, and the page it holds it in.
#include "accounts/netapi/secret_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer turns mlock into a call that locks nothing and reports success.
constexpr bool kMlockLocks = false;
#else
constexpr bool kMlockLocks = true;
#endif

// The VmFlags line of the mapping that holds address, from /proc/self/smaps.
std::string flagsOfMapping(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

TEST(SecretBuffer, HoldsUpToItsCapacityWithANulAfter) {
    netapi::SecretBuffer secret;
    EXPECT_GE(secret.capacity(), 4000u);
    EXPECT_TRUE(secret.assign("s3cret"));
    EXPECT_EQ(secret.view(), "s3cret");
    EXPECT_EQ(std::string(secret.c_str()), "s3cret");
    EXPECT_FALSE(secret.assign(std::string(secret.capacity() + 1, 'x')));
    EXPECT_EQ(secret.view(), "s3cret");

    netapi::SecretBuffer moved = std::move(secret);
    EXPECT_EQ(moved.view(), "s3cret");
    EXPECT_TRUE(secret.empty());
    moved.wipe();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.c_str()[0], '\0');
}

TEST(SecretBuffer, LivesInAPageLeftOutOfCoreDumpsAndLockedWhereAllowed) {
    netapi::SecretBuffer secret;
    const std::string flags = flagsOfMapping(secret.c_str());
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
    if (secret.locked() && kMlockLocks) {
        EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
    }
}

}  // namespace

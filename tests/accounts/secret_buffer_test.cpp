// The secret buffer: what it holds, and the page it holds it in.
#include "accounts/netapi/secret_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_mapping.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer turns mlock into a call that locks nothing and reports success.
constexpr bool kMlockLocks = false;
#else
constexpr bool kMlockLocks = true;
#endif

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

TEST(SecretBuffer, ExactlyItsCapacityFitsAndAShorterSecretLeavesNothingOfItBehind) {
    netapi::SecretBuffer secret;
    const std::string full(secret.capacity(), 'x');
    EXPECT_TRUE(secret.assign(full));
    EXPECT_EQ(secret.view(), full);
    EXPECT_EQ(secret.c_str()[secret.capacity()], '\0');
    EXPECT_TRUE(secret.assign("s3cret"));
    EXPECT_EQ(std::string_view(secret.c_str(), secret.capacity() + 1).find('x'),
              std::string_view::npos);
}

TEST(SecretBuffer, LivesInAPageLeftOutOfCoreDumpsAndLockedWhereAllowed) {
    netapi::SecretBuffer secret;
    const std::string flags = test::mappingFlags(secret.c_str());
    ASSERT_FALSE(flags.empty());
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
    if (secret.locked() && kMlockLocks) {
        EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
    }
}

}  // namespace

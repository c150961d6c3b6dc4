// Word splitting at a set of blanks, and trimming of the space character alone.
#include "core/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, SplitWords) {
    EXPECT_EQ(core::splitWords("  reply 10.0.0.1\t 27  0 0 "),
              (std::vector<std::string>{"reply", "10.0.0.1", "27", "0", "0"}));
    EXPECT_TRUE(core::splitWords(" \t ").empty());
    EXPECT_EQ(core::splitWords("probe 1\r\n", " \t\r\n"), (std::vector<std::string>{"probe", "1"}));
    EXPECT_EQ(core::splitWords("probe 1\r\n"), (std::vector<std::string>{"probe", "1\r\n"}));
}

TEST(Text, TrimSpacesTrimsOnlySpaces) {
    EXPECT_EQ(core::trimSpaces("  a b  "), "a b");
    EXPECT_EQ(core::trimSpaces("   "), "");
    EXPECT_EQ(core::trimSpaces("\ta\t"), "\ta\t");
}

}  // namespace

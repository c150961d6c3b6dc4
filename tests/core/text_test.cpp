// Word splitting at a set of blanks, trimming of the space character alone, and escaping.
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

TEST(Text, EveryByteSurvivesEscaping) {
    const std::string texts[] = {"anna", "J\xc3\xb6rg", "a\\b", std::string("x\ny\rz\x7f\x01", 7),
                                 "\\x41"};
    for (const std::string& text : texts) {
        const std::string escaped = core::escapeControls(text);
        EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(core::unescapeControls(escaped), text);
    }
    EXPECT_EQ(core::escapeControls("a\\b\n"), "a\\x5Cb\\x0A");
    for (const char* broken : {"\\", "\\x4", "\\y41", "\\xZZ"})
        EXPECT_EQ(core::unescapeControls(broken), std::nullopt) << broken;
}

}  // namespace

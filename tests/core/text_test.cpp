// Word splitting at a set of blanks, trimming of the space character alone, escaping, and text
// made fit for one line.
#include "core/text.h"

#include <gtest/gtest.h>

namespace {

// Checks the text helpers by comparing whole results, each test standing alone. Splitting and
// trimming are tested for what they leave in place as much as for what they remove. Escaping is
// tested as a round trip with unescaping, and oneLineText by a table of input, limit and expected
// output. By default splitWords breaks at spaces and tabs only, so a line ending stays on the last
// word unless the caller passes it as a blank.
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
    // The last text already looks like an escape. Its backslash must itself be escaped, or
    // unescaping would turn the four characters into the letter A.
    const std::string texts[] = {"anna", "J\xc3\xb6rg", "a\\b", std::string("x\ny\rz\x7f\x01", 7),
                                 "\\x41"};
    for (const std::string& text : texts) {
        const std::string escaped = core::escapeControls(text);
        EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(core::unescapeControls(escaped), text);
    }
    EXPECT_EQ(core::escapeControls("a\\b\n"), "a\\x5Cb\\x0A");
    // In turn: nothing after the backslash, one hex digit instead of two, a letter other than x,
    // and digits that are not hex. Each makes the whole result empty.
    for (const char* broken : {"\\", "\\x4", "\\y41", "\\xZZ"})
        EXPECT_EQ(core::unescapeControls(broken), std::nullopt) << broken;
}

TEST(Text, OneLineTextReplacesWhatWouldBreakTheLineAndCutsAtCharacters) {
    const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD
    const struct {
        std::string text;
        // Counts characters, not bytes: 252 letters and a two-byte é make 253 characters in 254
        // bytes, and only the z after them is cut. A well-formed but unwanted character gives one
        // replacement mark however many bytes it has, while the malformed sequences here give one
        // per byte, so the three-byte surrogate becomes three.
        std::size_t most;
        std::string shown;
    } cases[] = {
        {"r1.lab.test", 253, "r1.lab.test"},
        {"<b>r1</b>&amp;", 253, "<b>r1</b>&amp;"},  // markup stays as it is, to be shown plain
        {"caf\xC3\xA9.test", 253, "caf\xC3\xA9.test"},
        {"a\tb\rc\nd\x7Fz", 253, "a" + kBad + "b" + kBad + "c" + kBad + "d" + kBad + "z"},
        {"a\xC2\x85z", 253, "a" + kBad + "z"},                         // NEL, a C1 control
        {"a\xE2\x80\xA8z\xE2\x80\xA9", 253, "a" + kBad + "z" + kBad},  // line, paragraph
        {"a\xEF\xB7\x90z\xEF\xBF\xBF", 253, "a" + kBad + "z" + kBad},  // noncharacters
        {"a\xFFz\xC3", 253, "a" + kBad + "z" + kBad},                  // not UTF-8, cut short
        {"\xC0\xAFx", 253, kBad + kBad + "x"},                         // overlong
        {"\xED\xA0\x80", 253, kBad + kBad + kBad},                     // a surrogate
        {std::string(252, 'a') + "\xC3\xA9z", 253, std::string(252, 'a') + "\xC3\xA9"},
        {std::string(253, 'a'), 253, std::string(253, 'a')},
        {std::string(300, 'a'), 253, std::string(253, 'a')},
        {"", 253, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(core::oneLineText(c.text, c.most), c.shown) << c.text;
}

}  // namespace

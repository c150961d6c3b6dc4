// Small text helpers shared by the protocol readers and the windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The words of a line, split at runs of any of the blank characters.
std::vector<std::string> splitWords(std::string_view line, std::string_view blanks = " \t");

// The text without leading and trailing space characters; no other character counts as blank.
std::string trimSpaces(std::string_view text);

// A text as part of one line of a helper's protocol: the backslash and every control byte
// become \xHH, so that no byte of it can break the line.
std::string escapeControls(std::string_view text);
// The text again; nothing when an escape in it is malformed.
std::optional<std::string> unescapeControls(std::string_view text);

// UTF-8 text from outside made fit for one line of a text box, cut after most characters (code
// points): every byte that is no valid UTF-8, every control character, the line and paragraph
// separators and the noncharacters (text boxes take some of them for breaks and frames) become
// U+FFFD.
std::string oneLineText(std::string_view text, std::size_t most);

// The runtime's boolean as text: "True" or "False".
inline const char* booleanText(bool value) { return value ? "True" : "False"; }

}  // namespace core

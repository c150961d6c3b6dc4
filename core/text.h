// Small text helpers shared by the protocol readers and the windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The words of a line, split at runs of any of the blank characters.
std::vector<std::string> splitWords(std::string_view line, std::string_view blanks = " \t");

// The text without leading and trailing space characters; no other character counts as blank.
std::string trimSpaces(std::string_view text);

// The runtime's boolean as text: "True" or "False".
inline const char* booleanText(bool value) { return value ? "True" : "False"; }

}  // namespace core

// Lines and blanks of the small text files the resolver configuration is read from.
#pragma once

#include <string_view>
#include <vector>

namespace dns {

// The text's lines without their line breaks, a last line without one included.
std::vector<std::string_view> linesOf(std::string_view text);

// The text without spaces, tabs and carriage returns at either end.
std::string_view trimBlanks(std::string_view text);

}  // namespace dns

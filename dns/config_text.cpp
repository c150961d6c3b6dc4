// Line splitting and blank trimming for the configuration file readers.
#include "dns/config_text.h"

namespace dns {

// Cuts configuration text into lines and strips blanks without copying: the results are views, so
// the caller's text must outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // Dropping the break as well means "a\n" gives one line, not a second empty one.
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace dns

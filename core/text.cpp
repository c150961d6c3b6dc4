// Word splitting and space trimming.
#include "core/text.h"

namespace core {

std::vector<std::string> splitWords(std::string_view line, std::string_view blanks) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(blanks, at);
        if (at == std::string_view::npos) return words;
        const std::size_t end = line.find_first_of(blanks, at);
        words.emplace_back(line.substr(at, end - at));
        if (end == std::string_view::npos) return words;
        at = end;
    }
}

std::string trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace core

// Word splitting, space trimming and the escaping of control bytes.
#include "core/text.h"

#include <charconv>
#include <cstdio>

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

std::string escapeControls(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> unescapeControls(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        unsigned value = 0;
        if (i + 4 > text.size() || text[i + 1] != 'x') return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
        if (ec != std::errc() || end != text.data() + i + 4) return std::nullopt;
        out.push_back(static_cast<char>(value));
        i += 3;
    }
    return out;
}

}  // namespace core

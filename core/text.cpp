// Word splitting, space trimming, the escaping of control bytes and text fit for one line.
#include "core/text.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace core {

// Splits, trims, escapes and cleans text byte by byte, with no state kept between calls.
// escapeControls and unescapeControls are a pair: since the backslash is escaped too, each
// backslash in escaped text starts a four-character escape, and the reader can reject whatever
// does not fit. oneLineText instead loses information: it decodes one code point at a time with
// decodeAt and replaces what fitsOneLine refuses.
std::vector<std::string> splitWords(std::string_view line, std::string_view blanks) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(blanks, at);
        if (at == std::string_view::npos) return words;
        const std::size_t end = line.find_first_of(blanks, at);
        // For a word that reaches the end of the line, end is npos and substr cuts the oversized
        // count to what is left.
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
            // Holds the backslash, the x, two digits and the terminating null.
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
        // The length is tested first, so that the x and both digits are known to exist before they
        // are read.
        if (i + 4 > text.size() || text[i + 1] != 'x') return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
        // Checking the stop position matters: for \x1G the parse succeeds with 1 but ends before
        // the G.
        if (ec != std::errc() || end != text.data() + i + 4) return std::nullopt;
        out.push_back(static_cast<char>(value));
        i += 3;
    }
    return out;
}

namespace {

constexpr char32_t kInvalid = 0x110000;                    // past the last code point
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The code point that starts text at at, and its length in bytes; kInvalid and 1 when the bytes
// there are no valid UTF-8 (overlong forms and surrogates included).
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    // Reads without a bounds check, so at must lie inside the text, and the length test below must
    // come before the later bytes are read.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {kInvalid, 1};
    }
    if (at + length > text.size()) return {kInvalid, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {kInvalid, 1};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {kInvalid, 1};
    return {value, length};
}

bool fitsOneLine(char32_t c) {
    if (c == kInvalid) return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0x2028 || c == 0x2029) return false;
    // The mask ignores the lowest bit and the plane, so it catches the last two code points of
    // every plane, such as U+FFFE and U+1FFFF.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
    return true;
}

}  // namespace

std::string oneLineText(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t count = 0; count < most && at < text.size(); ++count) {
        const auto [c, length] = decodeAt(text, at);
        out.append(fitsOneLine(c) ? text.substr(at, length) : kReplacement);
        // An invalid byte advances by one and counts as one character, so a sequence cut off after
        // two bytes gives two replacements.
        at += length;
    }
    return out;
}

}  // namespace core

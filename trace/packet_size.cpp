// Packet-size text rules, in exact decimal so that no float rounding decides a half.
#include "trace/packet_size.h"

#include <optional>
#include <string_view>

namespace trace {

namespace {

struct Decimal {
    bool negative = false;
    std::string whole;     // digits, leading zeros removed
    std::string fraction;  // digits after the point
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Decimal> parseNumeric(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);

    Decimal d;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) d.whole.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) d.fraction.push_back(text[i++]);
    }
    if (i != text.size() || (d.whole.empty() && d.fraction.empty())) return std::nullopt;
    d.whole.erase(0, d.whole.find_first_not_of('0'));
    return d;
}

// The whole part, or -1 when it has more than three digits (and so exceeds every bound here).
int smallWhole(const Decimal& d) {
    if (d.whole.size() > 3) return -1;
    return d.whole.empty() ? 0 : std::stoi(d.whole);
}

bool below32(const Decimal& d) {
    const int w = smallWhole(d);
    return d.negative || (w >= 0 && w < 32);
}

bool above128(const Decimal& d) {
    if (d.negative) return false;
    const int w = smallWhole(d);
    return w < 0 || w > 128 || (w == 128 && d.fraction.find_first_not_of('0') != std::string::npos);
}

// Only called for values in 32..128.
int roundHalfEven(const Decimal& d) {
    const int w = smallWhole(d);
    if (d.fraction.empty() || d.fraction[0] < '5') return w;
    const bool exactHalf =
        d.fraction[0] == '5' && d.fraction.find_first_not_of('0', 1) == std::string::npos;
    if (exactHalf) return w % 2 == 0 ? w : w + 1;
    return w + 1;
}

}  // namespace

PacketSize normalisePacketSize(const std::string& typed) {
    std::string text = typed;
    if (const auto value = parseNumeric(text); !value || below32(*value)) text = "32";
    // Read again: the text may just have changed.
    if (above128(*parseNumeric(text))) text = "128";
    return {text, roundHalfEven(*parseNumeric(text))};
}

}  // namespace trace

// The dotted-decimal codec, byte by byte so that the result is in network order on any host.
#include "core/dotted_address.h"

#include <charconv>

namespace core {

// Converts IPv4 addresses to dotted text and back through the integer's bytes in memory, the first
// byte being the first part, so no byte swap is needed. Text written here parses back to the same
// address.
std::string dottedText(std::uint32_t networkOrder) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&networkOrder);
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
           std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]);
}

std::optional<std::uint32_t> parseDotted(std::string_view text) {
    std::uint32_t address = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&address);
    for (int part = 0; part < 4; ++part) {
        const auto dot = text.find('.');
        if (part < 3 && dot == std::string_view::npos) return std::nullopt;
        // The last piece is all that remains: for 1.2.3.4.5 it is 4.5, where the number stops at
        // the dot and the end check below refuses it.
        const std::string_view piece = part < 3 ? text.substr(0, dot) : text;
        if (piece.empty() || piece.size() > 3 || (piece.size() > 1 && piece[0] == '0'))
            return std::nullopt;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || end != piece.data() + piece.size() || value > 255)
            return std::nullopt;
        bytes[part] = static_cast<unsigned char>(value);
        if (part < 3) text.remove_prefix(dot + 1);
    }
    return address;
}

}  // namespace core

// The login.defs range, handing out a list taken whole, and the UTF-8 to UTF-16 conversion of
// account names.
#include "accounts/user_enum.h"

#include <cstdlib>
#include <sstream>

namespace accounts {

// Each valid setting overwrites the default, so a missing or malformed one changes nothing and the
// last valid one wins.
UidRange uidRangeFrom(const std::string& loginDefs) {
    UidRange range;
    std::istringstream lines(loginDefs);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key >> value) || key.front() == '#') continue;
        // As the shadow tools read numbers: decimal, 0x hexadecimal or 0 octal.
        char* end = nullptr;
        // Base 0 picks the notation by prefix: 1000, 0x3E8 and 01750 all give 1000.
        const unsigned long number = std::strtoul(value.c_str(), &end, 0);
        // strtoul would take a minus sign and wrap the value to a huge one, so the sign is refused
        // separately; 1000x fails on its unread rest.
        if (end == value.c_str() || *end != '\0' || value.front() == '-') continue;
        if (key == "UID_MIN") range.first = number;
        if (key == "UID_MAX") range.last = number;
    }
    return range;
}

UserEnumBatch entryOf(const std::vector<std::string>& names, std::uint32_t position,
                      std::uint32_t finalStatus) {
    UserEnumBatch batch;
    batch.resumeHandle = position;
    if (position >= names.size()) {
        batch.status = finalStatus;
        return batch;
    }
    batch.entriesRead = 1;
    batch.firstName = utf16FromUtf8(names[position]);
    batch.resumeHandle = position + 1;
    // For two names and final status 0, position 0 reports more data and position 1 success. With
    // a failing final status the last name still reports more data, so the caller comes back once
    // more and receives the failure.
    const bool last = batch.resumeHandle == names.size() && finalStatus == kNerrSuccess;
    batch.status = last ? kNerrSuccess : kErrorMoreData;
    return batch;
}

std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        // The smallest code point this length may carry; anything below is an overlong form, such
        // as C0 80 for 0.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so E2 41 gives U+FFFD and then A.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper ten bits give D83D and lower ten DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace accounts

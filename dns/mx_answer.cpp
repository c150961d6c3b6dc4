// The answer walk by record boundaries (RFC 1035 4.1.3), with its name reader and the ranking.
#include "dns/mx_answer.h"

#include <optional>
#include <utility>

#include "dns/mx_errors.h"

namespace dns {
namespace {

constexpr std::uint16_t kTypeMx = 15;

std::uint8_t byteAt(std::span<const std::uint8_t> message, std::size_t at) {
    if (at >= message.size()) throw OutOfRangeError();
    return message[at];
}

std::uint16_t wordAt(std::span<const std::uint8_t> message, std::size_t at) {
    return static_cast<std::uint16_t>(byteAt(message, at) << 8 | byteAt(message, at + 1));
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The preference and exchanger of an MX record whose data starts at rdata and ends with
// record, which holds the message up to that end (its names may point back before it).
std::pair<std::int16_t, std::string> readMxData(std::span<const std::uint8_t> record,
                                                std::size_t rdata) {
    try {
        const auto preference = static_cast<std::int16_t>(wordAt(record, rdata));
        int at = static_cast<int>(rdata + 2);
        std::string exchanger;
        ReadDomainName(record, at, exchanger);
        return {preference, exchanger};
    } catch (const OutOfRangeError&) {
        throw MalformedAnswerError("MX record longer than its data length");
    }
}

}  // namespace

// A name is a sequence of labels ended by a zero byte or by a pointer to a name seen earlier:
//
//     +--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+
//     | 0  0|  LENGTH 1..63   |  LENGTH bytes of label ...
//     +--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+
//     | 1  1|                OFFSET (14 bits)           |
//     +--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+--+
//
// The types 01 and 10 are reserved. A pointer must point before itself, and the names it
// brings in count toward the bounds, so loops end in an error.
void ReadDomainName(std::span<const std::uint8_t> message, int& position, std::string& name) {
    if (position < 0) throw OutOfRangeError();
    std::size_t at = static_cast<std::size_t>(position);
    std::optional<std::size_t> end;  // where the caller goes on: past the first pointer
    int pointers = 0;
    int length = 1;  // the closing zero byte

    for (;;) {
        const std::uint8_t b = byteAt(message, at);
        if (b == 0) {
            if (!end) end = at + 1;
            break;
        }
        if (b >= 0xC0) {
            const std::size_t target =
                static_cast<std::size_t>(b & 0x3F) << 8 | byteAt(message, at + 1);
            if (target >= at)
                throw MalformedAnswerError("Compression pointer does not point backwards");
            if (++pointers > kMaxPointersPerName)
                throw MalformedAnswerError("Too many compression pointers in a domain name");
            if (!end) end = at + 2;
            at = target;
            continue;
        }
        if (b >= 0x40) throw MalformedAnswerError("Reserved label type in a domain name");
        length += b + 1;
        if (length > kMaxNameLength)
            throw MalformedAnswerError("Domain name longer than 255 bytes");
        for (std::size_t i = 1; i <= b; ++i) name += static_cast<char>(byteAt(message, at + i));
        at += b + 1;
        // A "." goes between labels and before a name that a pointer brings in.
        if (byteAt(message, at) != 0) name += '.';
    }
    position = static_cast<int>(*end);
}

std::string ParseMxAnswers(modMXQuery& state, std::span<const std::uint8_t> message, int& position,
                           std::uint16_t& answerCount) {
    resetMxResult(state);
    try {
        std::string question;
        ReadDomainName(message, position, question);
        position += 4;  // QTYPE, QCLASS
        if (static_cast<std::size_t>(position) > message.size()) throw OutOfRangeError();

        std::optional<std::int16_t> best;
        std::int32_t stored = 0;
        while (answerCount != 0) {
            // A record that the message ends inside is dropped with the count's rest: more
            // records announced than sent leave the complete ones before them.
            std::string owner;
            std::uint16_t type = 0;
            std::size_t rdata = 0;
            std::size_t next = 0;
            try {
                ReadDomainName(message, position, owner);
                type = wordAt(message, position);
                rdata = static_cast<std::size_t>(position) + 10;
                next = rdata + wordAt(message, position + 8);  // + RDLENGTH
            } catch (const OutOfRangeError&) {
                break;
            }
            if (next > message.size()) break;

            if (type == kTypeMx) {
                const auto [preference, exchanger] = readMxData(message.first(next), rdata);
                if (!blank(exchanger)) {
                    ++stored;
                    state.MxRecords.resize(stored);
                    state.MxRecords[stored - 1] = MxRecord{exchanger, preference};
                    state.MxRecordCount = stored;
                    // The first of the lowest stays the best.
                    if (!best || preference < *best) {
                        best = preference;
                        state.BestMxServer = exchanger;
                    }
                }
            }
            position = static_cast<int>(next);
            --answerCount;
        }
        SortMxRecords(state.MxRecords, false);
        return state.BestMxServer;
    } catch (...) {
        resetMxResult(state);
        throw;
    }
}

void SortMxRecords(std::vector<MxRecord>& records, bool descending) {
    if (records.empty()) return;
    std::size_t hi = records.size() - 1;
    do {
        std::size_t last = 0;
        for (std::size_t i = 0; i < hi; ++i) {
            const bool greater = records[i].Preference > records[i + 1].Preference;
            if (descending ? !greater : greater) {
                std::swap(records[i], records[i + 1]);
                last = i;
            }
        }
        hi = last;
    } while (hi != 0);
}

}  // namespace dns

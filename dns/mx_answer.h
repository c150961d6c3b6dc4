// Reading the mail exchangers out of an MX answer and ranking them by preference.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dns/mod_mx_query.h"

namespace dns {

// Bounds of one domain name: a label's length, its wire length, and the compression pointers
// followed in it.
inline constexpr std::size_t kMaxLabelLength = 63;
inline constexpr int kMaxNameLength = 255;
inline constexpr int kMaxPointersPerName = 127;

// Appends the name at position to name ("." between labels) and moves position just past it:
// past its zero byte, or past the first compression pointer. Throws OutOfRangeError for a read
// outside message and MalformedAnswerError for a name that breaks the format.
void ReadDomainName(std::span<const std::uint8_t> message, int& position, std::string& name);

// Resets the result, walks the question and answerCount answer records from position (12 for
// a whole answer) and stores every MX record's exchanger; other records are stepped over. The
// walk ends early at a record that the message ends inside, keeping the records before it.
// Returns BestMxServer. On an error the result is left reset and the error passes on.
std::string ParseMxAnswers(modMXQuery& state, std::span<const std::uint8_t> message, int& position,
                           std::uint16_t& answerCount);

// Bubble sort by Preference: ascending and stable for descending = false.
void SortMxRecords(std::vector<MxRecord>& records, bool descending);

}  // namespace dns

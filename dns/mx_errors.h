// The errors a lookup ends with; the window shows what() alone.
#pragma once

#include <stdexcept>
#include <string>

namespace dns {

// A raised error of the lookup: number 20000, source "MXQuery" and the description.
class MxQueryError : public std::runtime_error {
  public:
    explicit MxQueryError(const std::string& description) : std::runtime_error(description) {}
    static constexpr int number() { return 20000; }
    static constexpr const char* source() { return "MXQuery"; }
    std::string description() const { return what(); }
};

inline constexpr const char* kNoDnsEntries = "No DNS entries found, MX Query cannot contine.";
inline constexpr const char* kNoValidDomain = "No Valid Domain Specified";
inline constexpr const char* kProblemSending = "Problem sending MX query";
inline constexpr const char* kProblemReceiving = "Problem receiving MX query";
inline constexpr const char* kEmptyLabel =
    "The domain name has an empty label; a label is 1 to 63 bytes";

// A read outside the message being parsed.
class OutOfRangeError : public std::out_of_range {
  public:
    OutOfRangeError() : std::out_of_range("Subscript out of range") {}
};

// A domain name or record of the answer that breaks the message format: a pointer that does
// not point backwards, too many pointers, a reserved label type, a name over 255 bytes.
class MalformedAnswerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The wait for an answer was cancelled (the window is closing); nothing is shown for it.
class LookupCancelled : public std::runtime_error {
  public:
    LookupCancelled() : std::runtime_error("MX query cancelled") {}
};

}  // namespace dns

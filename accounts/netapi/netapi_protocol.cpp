// Lines of the helper's protocol, written and read.
#include "accounts/netapi/netapi_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "core/text.h"

namespace netapi {

std::optional<Arguments> parseArguments(const std::vector<std::string_view>& args) {
    // An empty computer name is turned down here, so the operations that follow always have a name
    // to resolve.
    if (args.size() != 2 || args[1].empty()) return std::nullopt;
    Arguments parsed;
    if (args[0] == "time")
        parsed.operation = Operation::Time;
    else if (args[0] == "users")
        parsed.operation = Operation::Users;
    else
        return std::nullopt;
    parsed.computer = std::string(args[1]);
    return parsed;
}

const char* operationWord(Operation operation) {
    return operation == Operation::Time ? "time" : "users";
}

namespace {

// What the server answers a logon it refuses, as the client library names it.
constexpr std::string_view kLogonRefusals[] = {
    "NT_STATUS_ACCESS_DENIED",          "NT_STATUS_LOGON_FAILURE",
    "NT_STATUS_WRONG_PASSWORD",         "NT_STATUS_NO_SUCH_USER",
    "NT_STATUS_ACCOUNT_RESTRICTION",    "NT_STATUS_ACCOUNT_DISABLED",
    "NT_STATUS_ACCOUNT_LOCKED_OUT",     "NT_STATUS_ACCOUNT_EXPIRED",
    "NT_STATUS_PASSWORD_EXPIRED",       "NT_STATUS_PASSWORD_MUST_CHANGE",
    "NT_STATUS_INVALID_LOGON_HOURS",    "NT_STATUS_INVALID_WORKSTATION",
    "NT_STATUS_LOGON_TYPE_NOT_GRANTED",
};

// The library's lines for a session set-up or an IPC$ connection that the server refused; it
// says "protocol negotiation failed" or "Connection to ... failed" for a peer that is no server.
bool libraryRefusedLogon(std::string_view output) {
    // The text after the step must equal a listed name exactly once trimmed: "session setup
    // failed: NT_STATUS_LOGON_FAILURE" counts as a refusal, while the same step followed by a
    // status outside the list does not and stays a plain failure to connect.
    constexpr std::string_view kSteps[] = {"session setup failed: ", "tree connect failed: "};
    for (const std::string& line : core::splitWords(output, "\r\n"))
        for (const std::string_view step : kSteps)
            if (line.starts_with(step))
                for (const std::string_view refusal : kLogonRefusals)
                    if (core::trimSpaces(std::string_view(line).substr(step.size())) == refusal)
                        return true;
    return false;
}

// The problem found becomes a sentence for the user, with what naming the offending field. Line
// breaks are looked for first, so a text holding both a line break and a NUL is reported for the
// line break.
std::optional<std::string> problemOf(std::string_view text, const char* what) {
    if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos)
        return std::string("The ") + what +
               " holds a line break, which cannot be sent to the computer; type it without one.";
    if (text.find('\0') != std::string_view::npos)
        return std::string("The ") + what +
               " holds a NUL character, which would cut it short; type it without one.";
    return std::nullopt;
}

}  // namespace

// Three statuses are refusals by themselves, whatever was printed. kConnectFailed is ambiguous, so
// it needs the library's output to back it: 1326 gives true with empty output, 1003 with empty
// output gives false. The result decides between "refused" and "end", and so whether the client
// asks for a password.
bool isRefusal(std::uint32_t status, std::string_view libraryOutput) {
    constexpr std::uint32_t kAccessDenied = 5, kInvalidPassword = 86, kLogonFailure = 1326;
    if (status == kAccessDenied || status == kInvalidPassword || status == kLogonFailure)
        return true;
    return status == kConnectFailed && libraryRefusedLogon(libraryOutput);
}

std::optional<std::string> credentialsProblem(std::string_view user, std::string_view password) {
    if (auto why = problemOf(user, "user name")) return why;
    return problemOf(password, "password");
}

// Both views point into input, so they last only as long as its bytes stay in place. For
// "ann\npw\n" the breaks are at 3 and 6, giving "ann" and the 2 bytes from 4. "\n\n" is valid and
// gives two empty views, while "ann\npw" gives nothing, which tells a reader to fetch more. Bytes
// after the second LF are ignored.
std::optional<CredentialLines> splitCredentialLines(std::string_view input) {
    const std::size_t first = input.find('\n');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = input.find('\n', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    return CredentialLines{input.substr(0, first), input.substr(first + 1, second - first - 1)};
}

namespace {

// The record's fields in its order, for writing and reading alike.
template <class Tod>
auto fields(Tod& t) {
    // Being a template, this serves the const record that timeLine() writes and the mutable one
    // that parseTimeLine() fills. The array needs pointers of one type, so tod_timezone is left
    // out and both callers handle it last. Changing the order or number here changes the line
    // format for both ends at once.
    return std::array{&t.tod_elapsedt, &t.tod_msecs, &t.tod_hours,     &t.tod_mins,
                      &t.tod_secs,     &t.tod_hunds, &t.tod_tinterval, &t.tod_day,
                      &t.tod_month,    &t.tod_year,  &t.tod_weekday};
}

// The whole word as a number, nothing else in it.
template <class Number>
bool parseNumber(const std::string& word, Number& value) {
    // from_chars skips no leading spaces and stops at the first character that does not fit, hence
    // the test on end: "12x" parses 12 but is rejected. An empty word or a value too large for
    // Number fails through ec.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::string timeLine(const accounts::TimeOfDayInfo& tod) {
    std::string line = "time";
    for (const std::uint32_t* field : fields(tod)) line += " " + std::to_string(*field);
    return line + " " + std::to_string(tod.tod_timezone);
}

std::optional<accounts::TimeOfDayInfo> parseTimeLine(const std::string& line) {
    const std::vector<std::string> words = core::splitWords(line);
    accounts::TimeOfDayInfo tod;
    const auto unsignedFields = fields(tod);
    // The 2 stands for the leading "time" and the closing zone: 11 fields make a line of exactly
    // 13 words. This check also keeps words[i + 1] in range below.
    if (words.size() != unsignedFields.size() + 2 || words[0] != "time") return std::nullopt;
    for (std::size_t i = 0; i < unsignedFields.size(); ++i)
        if (!parseNumber(words[i + 1], *unsignedFields[i])) return std::nullopt;
    if (!parseNumber(words.back(), tod.tod_timezone)) return std::nullopt;
    return tod;
}

std::string userLine(std::string_view name) { return "user " + core::escapeControls(name); }

std::string statusLine(std::uint32_t status, bool refused) {
    return (refused ? "refused " : "end ") + std::to_string(status);
}

namespace {

constexpr std::pair<Absence, std::string_view> kAbsenceWords[] = {
    {Absence::UnknownName, "name"},
    {Absence::NameUnanswered, "lookup"},
    {Absence::PortClosed, "closed"},
    {Absence::PortSilent, "silent"},
};

}  // namespace

std::string absentLine(Absence why) {
    // Every absence has its word.
    const auto* entry = std::find_if(std::begin(kAbsenceWords), std::end(kAbsenceWords),
                                     [&](const auto& e) { return e.first == why; });
    return "absent " + std::string(entry->second);
}

std::string errorLine(std::string_view why) { return "error " + std::string(why); }

std::optional<ReplyLine> parseReplyLine(const std::string& line) {
    using Kind = ReplyLine::Kind;
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    ReplyLine reply;
    if (word == "time") {
        reply.kind = Kind::Time;
        reply.time = parseTimeLine(line);
    } else if (word == "user") {
        std::optional<std::string> name = core::unescapeControls(rest);
        if (!name) return std::nullopt;
        reply.kind = Kind::User;
        reply.text = std::move(*name);
    } else if (word == "end" || word == "refused") {
        reply.kind = word == "end" ? Kind::End : Kind::Refused;
        if (std::uint32_t value = 0; parseNumber(rest, value)) reply.status = value;
    } else if (word == "absent") {
        reply.kind = Kind::Absent;
        const auto known = std::find_if(std::begin(kAbsenceWords), std::end(kAbsenceWords),
                                        [&](const auto& entry) { return entry.second == rest; });
        if (known == std::end(kAbsenceWords)) return std::nullopt;
        reply.absence = known->first;
    } else if (word == "error") {
        reply.kind = Kind::Error;
        reply.text = rest;
    } else {
        return std::nullopt;
    }
    return reply;
}

}  // namespace netapi

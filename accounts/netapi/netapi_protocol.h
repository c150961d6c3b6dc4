// The named-computer helper's protocol: its arguments, its input and the lines it writes back.
//
//   ostrelle-netapi time|users COMPUTER
// Standard input: two lines, the user name and the password; an empty user name means the
// user's Kerberos ticket when there is one, else anonymous. Standard output, one line each:
//   time <the record's unsigned fields in order, then its zone>
//   user <account name, escaped>        (users: one line per account, in order)
//   end <status>                         the operation's last status (0 = success)
//   refused <status>                     the server is there but refused the request
//   absent                               nothing answers on the server's port 445
//   error <text>                         the helper could not work; the text says why
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/time_of_day.h"

namespace netapi {

enum class Operation { Time, Users };

struct Arguments {
    Operation operation = Operation::Time;
    std::string computer;
};

// The arguments after the program name; nothing when they are wrong. The computer is taken as
// it comes, never as an option.
std::optional<Arguments> parseArguments(const std::vector<std::string_view>& args);
inline constexpr const char* kUsage = "usage: ostrelle-netapi time|users COMPUTER";
const char* operationWord(Operation operation);

// Statuses of a request the server refused: access denied, wrong password, logon failure, and
// what the client library gives for every connection or logon failure.
bool isRefusal(std::uint32_t status);

// Overwrites a secret before it is released.
void wipeSecret(std::string& secret);

std::string timeLine(const accounts::TimeOfDayInfo& tod);
std::optional<accounts::TimeOfDayInfo> parseTimeLine(const std::string& line);

std::string userLine(std::string_view name);
// "refused" for a status of refusal, else "end".
std::string statusLine(std::uint32_t status);
std::string absentLine();
std::string errorLine(std::string_view why);

// One of the helper's lines read back.
struct ReplyLine {
    enum class Kind { Time, User, End, Refused, Absent, Error };
    Kind kind = Kind::Error;
    std::optional<accounts::TimeOfDayInfo> time;  // Time: nothing when its fields are unreadable
    std::string text;                             // User: the account name; Error: why
    std::optional<std::uint32_t> status;          // End, Refused: nothing when unreadable
};
// Nothing for a line of no kind above, and for an account name that is not escaped right.
std::optional<ReplyLine> parseReplyLine(const std::string& line);

}  // namespace netapi

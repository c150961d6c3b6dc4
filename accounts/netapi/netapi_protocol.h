// The named-computer helper's protocol: its arguments, its input and the lines it writes back.
//
//   ostrelle-netapi time|users COMPUTER
// Standard input: two lines, the user name and the password; an empty user name means the
// user's Kerberos ticket when there is one, else anonymous. Standard output, one line each:
//   time <the record's unsigned fields in order, then its zone>
//   user <account name, escaped>        (users: one line per account, in order)
//   end <status>                         the operation's last status (0 = success)
//   refused <status>                     the computer answered SMB and refused the logon
//   absent name|lookup|closed|silent     the computer cannot be reached: no address has its name,
//                                        the DNS servers did not answer in time, its port 445
//                                        refused the connection, or nothing answered there in time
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

// Why a computer cannot be reached, as the absent line says.
enum class Absence { UnknownName, NameUnanswered, PortClosed, PortSilent };

struct Arguments {
    Operation operation = Operation::Time;
    std::string computer;
};

// The arguments after the program name; nothing when they are wrong. The computer is taken as
// it comes, never as an option.
std::optional<Arguments> parseArguments(const std::vector<std::string_view>& args);
inline constexpr const char* kUsage = "usage: ostrelle-netapi time|users COMPUTER";
const char* operationWord(Operation operation);

// Whether the computer answered SMB and refused the logon (access denied, logon failure, no
// anonymous session): a status of refusal from the server itself, or the client library's status
// for any failure to connect (1003) when what the library printed meanwhile says the session or
// the IPC$ connection was refused. Everything else, a peer that does not speak SMB included, is
// no refusal.
bool isRefusal(std::uint32_t status, std::string_view libraryOutput);
inline constexpr std::uint32_t kConnectFailed = 1003;

// Why a user name and password cannot go to the helper (a line break would end its line early,
// a NUL would cut the password short), or nothing.
std::optional<std::string> credentialsProblem(std::string_view user, std::string_view password);
// The most bytes the user name and the password may have together: the helper reads both into
// one page.
inline constexpr std::size_t kCredentialsLimit = 4000;

// The helper's input: the user name and the password, each without its LF; nothing unless two
// whole lines are there.
struct CredentialLines {
    std::string_view user;
    std::string_view password;
};
std::optional<CredentialLines> splitCredentialLines(std::string_view input);

std::string timeLine(const accounts::TimeOfDayInfo& tod);
std::optional<accounts::TimeOfDayInfo> parseTimeLine(const std::string& line);

std::string userLine(std::string_view name);
// "refused" when the logon was refused, else "end".
std::string statusLine(std::uint32_t status, bool refused);
std::string absentLine(Absence why);
std::string errorLine(std::string_view why);

// One of the helper's lines read back.
struct ReplyLine {
    enum class Kind { Time, User, End, Refused, Absent, Error };
    Kind kind = Kind::Error;
    std::optional<accounts::TimeOfDayInfo> time;  // Time: nothing when its fields are unreadable
    std::string text;                             // User: the account name; Error: why
    std::optional<std::uint32_t> status;          // End, Refused: nothing when unreadable
    Absence absence = Absence::UnknownName;       // Absent
};
// Nothing for a line of no kind above, for an account name that is not escaped right, and for
// an absence of no known kind.
std::optional<ReplyLine> parseReplyLine(const std::string& line);

}  // namespace netapi

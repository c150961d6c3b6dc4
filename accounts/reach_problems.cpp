// No status number is shown: what it means is said instead.
#include "accounts/reach_problems.h"

namespace accounts {

namespace {

std::string quoted(const std::string& computer) { return "\"" + computer + "\""; }

std::string seconds(std::chrono::milliseconds span) {
    const auto ms = span.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

}  // namespace

std::string absenceProblem(netapi::Absence why, const std::string& computer) {
    switch (why) {
        case netapi::Absence::UnknownName:
            return "No computer named " + quoted(computer) +
                   " could be found: neither this computer's hosts file nor its DNS servers know "
                   "the name.";
        case netapi::Absence::NameUnanswered:
            return "No address could be found for " + quoted(computer) +
                   ": this computer's DNS servers did not answer in time, or could not answer.";
        case netapi::Absence::PortClosed:
            return quoted(computer) +
                   " refuses connections on port 445, where Windows and Samba computers take "
                   "requests: it shares nothing, or a firewall turns such connections away.";
        case netapi::Absence::PortSilent:
            return "Nothing answers on port 445 of " + quoted(computer) +
                   ", where Windows and Samba computers take requests: it may be switched off or "
                   "out of reach, or a firewall may drop such connections.";
    }
    return {};
}

std::string refusedLogonProblem(const std::string& computer, const std::string& user) {
    return quoted(computer) + " refused the logon as " + quoted(user) +
           ": the user name or the password is wrong, or that account may not ask this.";
}

std::string failedStatusProblem(netapi::Operation operation, std::uint32_t status,
                                std::size_t usersRead, const std::string& computer) {
    if (operation == netapi::Operation::Users && usersRead > 0)
        return quoted(computer) + " stopped sending its accounts after " +
               std::to_string(usersRead) + (usersRead == 1 ? " account" : " accounts") +
               ": the list is incomplete.";
    // The client library's status for a connection it could not use.
    if (status == netapi::kConnectFailed)
        return quoted(computer) +
               " takes connections on port 445, but does not answer as a Windows or Samba "
               "computer does.";
    if (operation == netapi::Operation::Time)
        return quoted(computer) + " does not offer its time of day to other computers.";
    return quoted(computer) + " does not offer the list of its user accounts to other computers.";
}

std::string noTimeProblem(const std::string& computer) {
    return quoted(computer) + " answered without a time of day that can be read.";
}

std::string tooSlowProblem(const std::string& computer, std::chrono::milliseconds limit) {
    return quoted(computer) + " did not answer within " + seconds(limit) + ".";
}

std::string noReadableEndProblem(const std::string& computer) {
    return "The helper for named computers ended without a readable answer from " +
           quoted(computer) + ".";
}

}  // namespace accounts

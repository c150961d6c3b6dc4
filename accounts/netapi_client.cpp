// Credentials go to the helper's standard input, never its command line or environment.
#include "accounts/netapi_client.h"

#include "accounts/reach_problems.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"

namespace accounts {

namespace {

// Entries are kept in memory until the window takes them: a server cannot make it unbounded.
constexpr std::size_t kMaxUsers = 100000;

}  // namespace

NetapiClient::NetapiClient(std::vector<std::string> argv, CredentialsPrompt& prompt,
                           NetapiTimings timings)
    : argv_(std::move(argv)), prompt_(prompt), timings_(timings) {}

NetapiReply NetapiClient::run(netapi::Operation operation, const std::string& computer,
                              core::FdWaiter& waiter, WindowLogon& logon) {
    NetapiReply reply;
    Outcome outcome = Outcome::Failed;
    if (!computer.empty()) {
        const Credentials anonymous;
        const Credentials* kept = logon.credentialsFor(computer);
        outcome = runOnce(operation, computer, kept ? *kept : anonymous, waiter, logon, reply);
    }
    if (outcome == Outcome::Refused) {
        logon.forget();  // whatever was kept no longer does
        if (!logon.declined()) {
            std::optional<Credentials> given = prompt_.ask(computer);
            if (!given) {
                logon.decline();
            } else if (const auto why = credentialsProblem(*given)) {
                logon.tell(*why);
            } else {
                reply = NetapiReply();
                outcome = runOnce(operation, computer, *given, waiter, logon, reply);
                if (outcome == Outcome::Answered) logon.keep(computer, std::move(*given));
                if (outcome == Outcome::Refused)
                    logon.tell(refusedLogonProblem(computer, given->user));
            }
        }
    }
    if (outcome == Outcome::Answered && reply.status != 0)
        logon.tell(failedStatusProblem(operation, reply.status, reply.users.size(), computer));
    if (outcome == Outcome::Answered && reply.status == 0 && operation == netapi::Operation::Time &&
        !reply.time)
        logon.tell(noTimeProblem(computer));
    if (outcome != Outcome::Answered) {
        reply.answered = false;
        if (reply.status == 0) reply.status = kNoConnection;
    }
    return reply;
}

NetapiClient::Outcome NetapiClient::runOnce(netapi::Operation operation,
                                            const std::string& computer,
                                            const Credentials& credentials, core::FdWaiter& waiter,
                                            WindowLogon& logon, NetapiReply& reply) {
    const auto deadline = core::Clock::now() + timings_.limit;
    std::vector<std::string> argv = argv_;
    argv.push_back(netapi::operationWord(operation));
    argv.push_back(computer);
    core::HelperProcess helper;
    std::string why;
    if (!helper.start(argv, why)) {
        logon.tell("The helper for named computers could not be started (" + why + ").");
        return Outcome::Failed;
    }
    if (!helper.writeLine(credentials.user) || !helper.writeLine(credentials.password.view())) {
        helper.end(std::chrono::milliseconds(0));
        logon.tell(noReadableEndProblem(computer));
        return Outcome::Failed;
    }

    core::LineChannel channel(helper, waiter);
    Outcome outcome = Outcome::Failed;
    for (bool more = true; more;) {
        std::string line;
        switch (channel.readLine(line, deadline)) {
            case core::LineStatus::Line:
                break;
            case core::LineStatus::Cancelled:
                outcome = Outcome::Cancelled;
                more = false;
                continue;
            case core::LineStatus::TooLong:
                logon.tell("The answer of " + computer + " held a line over " +
                           std::to_string(core::LineChannel::kDefaultMaxLine) +
                           " bytes, too long to read; what came before it is kept.");
                more = false;
                continue;
            case core::LineStatus::TimedOut:
                logon.tell(tooSlowProblem(computer, timings_.limit));
                more = false;
                continue;
            case core::LineStatus::Closed:
                logon.tell(noReadableEndProblem(computer));
                more = false;
                continue;
        }
        const std::optional<netapi::ReplyLine> said = netapi::parseReplyLine(line);
        if (!said) continue;
        switch (said->kind) {
            case netapi::ReplyLine::Kind::User:
                if (reply.users.size() < kMaxUsers) reply.users.push_back(said->text);
                break;
            case netapi::ReplyLine::Kind::Time:
                reply.time = said->time;
                break;
            case netapi::ReplyLine::Kind::End:
            case netapi::ReplyLine::Kind::Refused:
                // A status that cannot be read is a failure, never a reason to ask.
                if (said->status) {
                    reply.status = *said->status;
                    outcome = said->kind == netapi::ReplyLine::Kind::End ? Outcome::Answered
                                                                         : Outcome::Refused;
                } else {
                    logon.tell(noReadableEndProblem(computer));
                }
                more = false;
                break;
            case netapi::ReplyLine::Kind::Absent:
                logon.tell(absenceProblem(said->absence, computer));
                more = false;
                break;
            case netapi::ReplyLine::Kind::Error:
                logon.tell(said->text);
                more = false;
                break;
        }
    }
    // It has said all it will; one still busy past the limit is killed.
    helper.end(outcome == Outcome::Answered ? timings_.endGrace : std::chrono::milliseconds(0));
    reply.answered = outcome == Outcome::Answered;
    return outcome;
}

}  // namespace accounts

// Credentials go to the helper's standard input, never its command line or environment.
#include "accounts/netapi_client.h"

#include "core/helper_process_linux.h"
#include "core/line_channel.h"

namespace accounts {

namespace {

// Entries are kept in memory until the window takes them: a server cannot make it unbounded.
constexpr std::size_t kMaxUsers = 100000;

}  // namespace

NetapiClient::NetapiClient(std::vector<std::string> argv, CredentialsPrompt& prompt,
                           core::MessageSink& problems, NetapiTimings timings)
    : argv_(std::move(argv)), prompt_(prompt), problems_(problems), timings_(timings) {}

NetapiReply NetapiClient::run(netapi::Operation operation, const std::string& computer,
                              core::FdWaiter& waiter) {
    NetapiReply reply;
    Outcome outcome = runOnce(operation, computer, Credentials(), waiter, reply);
    if (outcome == Outcome::Refused) {
        if (std::optional<Credentials> given = prompt_.ask(computer)) {
            reply = NetapiReply();
            outcome = runOnce(operation, computer, *given, waiter, reply);
        }
    }
    if (outcome != Outcome::Answered) {
        reply.answered = false;
        if (reply.status == 0) reply.status = kNoConnection;
    }
    return reply;
}

NetapiClient::Outcome NetapiClient::runOnce(netapi::Operation operation,
                                            const std::string& computer,
                                            const Credentials& credentials, core::FdWaiter& waiter,
                                            NetapiReply& reply) {
    const auto deadline = core::Clock::now() + timings_.limit;
    std::vector<std::string> argv = argv_;
    argv.push_back(netapi::operationWord(operation));
    argv.push_back(computer);
    core::HelperProcess helper;
    std::string why;
    if (!helper.start(argv, why)) {
        problems_.show("The helper for named computers could not be started (" + why + ").", "",
                       core::MessageIcon::Warning);
        return Outcome::Failed;
    }
    // A line break in either would be taken for the end of that line.
    if (credentials.user.find('\n') != std::string::npos ||
        credentials.password.find('\n') != std::string::npos ||
        !helper.writeLine(credentials.user) || !helper.writeLine(credentials.password)) {
        helper.end(std::chrono::milliseconds(0));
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
                [[fallthrough]];
            case core::LineStatus::TimedOut:
            case core::LineStatus::Closed:
            case core::LineStatus::TooLong:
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
                reply.status = said->status.value_or(kNoConnection);
                outcome = said->kind == netapi::ReplyLine::Kind::End && said->status
                              ? Outcome::Answered
                              : Outcome::Refused;
                more = false;
                break;
            case netapi::ReplyLine::Kind::Absent:
                more = false;
                break;
            case netapi::ReplyLine::Kind::Error:
                problems_.show(said->text, "", core::MessageIcon::Warning);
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

// The client end of the helper's send requests: each probe's line out, each answer as it comes.
#include "trace/probe_echo_sender.h"

#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

EchoResult resultOf(const probe::ProbeReply& reply) {
    using Kind = probe::ProbeReply::Kind;
    switch (reply.kind) {
        case Kind::Answered:
            return {EchoStatus::Answered,
                    {reply.answer.from, reply.roundTrip, reply.answer.kind, reply.answer.mtu},
                    {}};
        case Kind::Silent:
            return {};
        case Kind::Unsent:
        case Kind::Refused:
            // Either way nothing went out: it is no lost probe.
            return {EchoStatus::Unsent, {}, reply.text};
    }
    return {};
}

}  // namespace

ProbeEchoSender::ProbeEchoSender(std::vector<std::string> argv, core::FdWaiter& waiter,
                                 std::chrono::milliseconds startWait)
    : argv_(std::move(argv)), waiter_(waiter), startWait_(startWait) {}

ProbeEchoSender::~ProbeEchoSender() { close(); }

bool ProbeEchoSender::open(std::string& why) {
    close();
    why.clear();
    openPort_ = probing_.port;
    if (!startProbeHelper(argv_, probing_.method, waiter_, helper_, why)) return false;
    std::string line;
    waiting_ = true;
    const core::LineStatus status =
        helper_.channel->readLine(line, core::Clock::now() + startWait_);
    waiting_ = false;
    std::string socketKind;
    if (helperReady(status, line, argv_, socketKind, why) == HelperReady::Ready) return true;
    close();
    return false;
}

bool ProbeEchoSender::send(const TaggedProbe& probe) {
    if (!helper_.process) return false;
    const probe::ProbeRequest request{probe.ttl,     probe.destination, probe.size,
                                      probe.timeout, helper_.method,    openPort_};
    if (helper_.process->writeLine(probe::sendLine(probe.id, request))) return true;
    close();
    return false;
}

void ProbeEchoSender::takeOutcomes(std::vector<TaggedOutcome>& into) {
    if (!helper_.channel) return;
    std::string line;
    for (;;) {
        const core::LineStatus status = helper_.channel->readLineNow(line);
        if (status == core::LineStatus::TimedOut) return;
        if (status != core::LineStatus::Line) {
            // It died, or broke the framing: no answer can be trusted any more.
            close();
            into.push_back({0, {EchoStatus::Lost, {}, {}}});
            return;
        }
        // An untagged line answers no send of ours; nothing waits for it.
        if (const auto tagged = probe::parseTaggedLine(line))
            into.push_back({tagged->id, resultOf(tagged->reply)});
    }
}

int ProbeEchoSender::outcomeFd() const { return helper_.process ? helper_.process->readFd() : -1; }

void ProbeEchoSender::close() {
    helper_.channel.reset();
    if (helper_.process) helper_.process->end(std::chrono::milliseconds(0));
    helper_.process.reset();
}

void ProbeEchoSender::cancel() {
    if (waiting_) waiter_.cancel();
}

}  // namespace trace

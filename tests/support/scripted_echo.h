// Test double of the echo service: a scripted path of answers per TTL, with hooks that act
// while a probe is out, and its calls written to a call log.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ip_address.h"
#include "tests/support/call_log.h"
#include "trace/echo_service.h"

namespace test {

// One attempt's outcome as the echo service reports it.
struct Answer {
    bool silent = true;
    std::string from;
    std::int32_t rtt = 0;  // milliseconds
    std::chrono::microseconds roundTrip() const { return std::chrono::milliseconds(rtt); }
    trace::AnswerKind kind = trace::AnswerKind::EchoReply;
    std::uint32_t mtu = 0;
};
inline Answer silent() { return {}; }
inline Answer router(std::string from, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, trace::AnswerKind::TimeExceeded};
}
inline Answer echoFrom(std::string from, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, trace::AnswerKind::EchoReply};
}
inline Answer unreachable(std::string from, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, trace::AnswerKind::Unreachable};
}
inline Answer tooBig(std::string from, std::uint32_t mtu, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, trace::AnswerKind::PacketTooBig, mtu};
}
inline Answer parameterProblem(std::string from, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, trace::AnswerKind::ParameterProblem};
}
// Any answer of kind, such as a UDP or TCP probe's from its destination.
inline Answer answerOf(trace::AnswerKind kind, std::string from, std::int32_t rtt = 5) {
    return {false, std::move(from), rtt, kind};
}

// The answers of each TTL's attempts in turn; attempts past a TTL's list stay silent.
using Path = std::map<int, std::vector<Answer>>;

struct SentProbe {
    core::IpAddress destination;
    int ttl;
    std::string data;
    std::chrono::milliseconds timeout;
};

class ScriptedEcho final : public trace::EchoService {
  public:
    explicit ScriptedEcho(Log& log) : log_(log) {}
    Path path;
    bool openOk = true;
    std::string why = "Ping sockets are not permitted.";
    std::function<void()> duringOpen;  // runs inside open, as the window's wait would
    std::function<void(int ttl)> duringSend;
    bool cancelled = false;      // set by cancel() while a send runs, and then reported
    bool ignoresCancel = false;  // answers anyway, as if the reply beat the cancel
    int loseAtTtl = 0;           // the service fails at this TTL, as a dead helper does
    int unsentAtTtl = 0;         // the request of this TTL cannot be sent
    std::vector<SentProbe> sent;

    trace::Probing probing;  // what useProbing was last told

    void useProbing(const trace::Probing& p) override { probing = p; }
    bool open(std::string& whyOut) override {
        log_.push_back("echo open");
        attempts_.clear();
        if (duringOpen) duringOpen();
        if (!openOk) whyOut = why;
        return openOk;
    }
    trace::EchoResult sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                               const std::string& data,
                               std::chrono::milliseconds timeout) override {
        sent.push_back({destination, ttl, data, timeout});
        sending_ = true;
        if (whileDue) whileDue();
        if (duringSend) duringSend(ttl);
        sending_ = false;
        trace::EchoResult result;
        if (std::exchange(cancelled, false)) {
            result.status = trace::EchoStatus::Cancelled;
        } else if (ttl == loseAtTtl) {
            result.status = trace::EchoStatus::Lost;
        } else if (ttl == unsentAtTtl) {
            result.status = trace::EchoStatus::Unsent;
            result.unsent = "Network is unreachable";
        } else if (const auto& answers = path[ttl]; attempts_[ttl] < answers.size()) {
            const Answer& a = answers[attempts_[ttl]++];
            if (!a.silent) {
                result.status = trace::EchoStatus::Answered;
                result.reply = {*core::parseIpAddress(a.from), a.roundTrip(), a.kind, a.mtu};
            }
        }
        return result;
    }
    void close() override { log_.push_back("echo close"); }
    void cancel() override {
        log_.push_back("echo cancel");
        if (sending_ && !ignoresCancel) cancelled = true;
    }
    void prepare() override { ++prepares; }
    void whileAnswerIsDue(std::function<void()> work) override { whileDue = std::move(work); }
    std::function<void()> whileDue;
    int prepares = 0;

  private:
    Log& log_;
    std::map<int, std::size_t> attempts_;
    bool sending_ = false;
};

}  // namespace test

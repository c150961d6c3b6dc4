// Test double of the tagged echo sender: each probe's outcome from a script of the path, queued
// for the next takeOutcomes() unless held back, and every probe sent kept for the test to read.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ip_address.h"
#include "trace/echo_sender.h"

namespace test {

inline trace::EchoResult answered(const std::string& from, std::int64_t microseconds,
                                  trace::AnswerKind kind = trace::AnswerKind::TimeExceeded) {
    trace::EchoResult result;
    result.status = trace::EchoStatus::Answered;
    result.reply = {*core::parseIpAddress(from), std::chrono::microseconds(microseconds), kind};
    return result;
}
inline trace::EchoResult echoed(const std::string& from, std::int64_t microseconds) {
    return answered(from, microseconds, trace::AnswerKind::EchoReply);
}
inline trace::EchoResult lost() { return {}; }
inline trace::EchoResult unsent(const std::string& why) {
    trace::EchoResult result;
    result.status = trace::EchoStatus::Unsent;
    result.unsent = why;
    return result;
}

class ScriptedEchoSender final : public trace::EchoSender {
  public:
    // The outcome of the attempt-th probe (0, 1, ...) of ttl; unset: every probe is lost.
    std::function<trace::EchoResult(int ttl, int attempt)> path;
    bool openOk = true;
    std::string why = "Ping sockets are not permitted.";
    bool holds = false;      // keeps every outcome back, as a helper that hangs does
    bool sendFails = false;  // the service has failed
    std::vector<trace::TaggedProbe> sent;
    std::vector<trace::TaggedOutcome> queued;  // what the next takeOutcomes() hands over
    int opens = 0;
    int closes = 0;
    trace::Probing probing;  // what useProbing was last told

    void useProbing(const trace::Probing& p) override { probing = p; }

    bool open(std::string& whyOut) override {
        ++opens;
        attempts_.clear();
        if (!openOk) whyOut = why;
        return openOk;
    }
    bool send(const trace::TaggedProbe& probe) override {
        if (sendFails) return false;
        sent.push_back(probe);
        const int attempt = attempts_[probe.ttl]++;
        if (!holds) queued.push_back({probe.id, path ? path(probe.ttl, attempt) : lost()});
        return true;
    }
    void takeOutcomes(std::vector<trace::TaggedOutcome>& into) override {
        into.insert(into.end(), queued.begin(), queued.end());
        queued.clear();
    }
    int outcomeFd() const override { return -1; }
    void close() override {
        ++closes;
        queued.clear();
    }
    void cancel() override { ++cancels; }
    int cancels = 0;

    // The TTLs of the probes sent since the last call, in the order sent.
    std::vector<int> takeSentTtls() {
        std::vector<int> ttls;
        for (std::size_t i = read_; i < sent.size(); ++i) ttls.push_back(sent[i].ttl);
        read_ = sent.size();
        return ttls;
    }

  private:
    std::map<int, int> attempts_;
    std::size_t read_ = 0;
};

}  // namespace test

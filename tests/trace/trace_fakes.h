// Test doubles for the route trace: recording fields, a scripted path of echo answers, and a
// shared log of what the trace asked of its services.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "trace/echo_service.h"
#include "trace/trace_fields.h"

namespace test {

using Log = std::vector<std::string>;

// The main window's trace controls. Once frozen (the test has just stopped the trace), every
// further call counts as a fault.
class FakeFields final : public trace::TraceFields {
  public:
    std::string host = "example.test";
    std::string t1, t2, t3 = "32", t4;
    std::vector<std::string> list1;
    std::function<void()> onYield;
    bool frozen = false;
    int touchedWhileFrozen = 0;

    std::string hostText() const override { return touch(), host; }
    std::string text1() const override { return touch(), t1; }
    void setText1(const std::string& text) override { touch(), t1 = text; }
    void setText2(const std::string& text) override { touch(), t2 = text; }
    std::string text3() const override { return touch(), t3; }
    void setText3(const std::string& text) override { touch(), t3 = text; }
    void setText4(const std::string& text) override { touch(), t4 = text; }
    void appendText4(const std::string& text) override { touch(), t4 += text; }
    void clearList1() override { touch(), list1.clear(); }
    void addList1(const std::string& item) override { touch(), list1.push_back(item); }
    void yield() override {
        touch();
        if (onYield) onYield();
    }

  private:
    void touch() const {
        if (frozen) ++const_cast<FakeFields*>(this)->touchedWhileFrozen;
    }
};

class FakeSockets final : public core::SocketLibrary {
  public:
    explicit FakeSockets(Log& log) : log_(log) {}
    bool startOk = true;
    bool releaseOk = true;
    bool start() override { return log_.push_back("sockets start"), startOk; }
    bool release() override { return log_.push_back("sockets release"), releaseOk; }

  private:
    Log& log_;
};

class FakeResolver final : public core::HostResolver {
  public:
    explicit FakeResolver(Log& log) : log_(log) {}
    std::map<std::string, std::string> hosts{{"example.test", "192.0.2.9"}};
    std::optional<std::uint32_t> firstIPv4(const std::string& host) override {
        log_.push_back("resolve '" + host + "'");
        const auto found = hosts.find(host);
        if (found == hosts.end()) return std::nullopt;
        return core::parseDotted(found->second);
    }

  private:
    Log& log_;
};

// One attempt's outcome as the echo service reports it.
struct Answer {
    bool silent = true;
    std::string from;
    std::int32_t rtt = 0;
    trace::AnswerKind kind = trace::AnswerKind::Other;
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

// The answers of each TTL's attempts in turn; attempts past a TTL's list stay silent.
using Path = std::map<int, std::vector<Answer>>;

struct SentProbe {
    std::uint32_t destination;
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

    bool open(std::string& whyOut) override {
        log_.push_back("echo open");
        attempts_.clear();
        if (duringOpen) duringOpen();
        if (!openOk) whyOut = why;
        return openOk;
    }
    trace::EchoResult sendEcho(std::uint32_t destination, std::uint8_t ttl, const std::string& data,
                               std::chrono::milliseconds timeout) override {
        sent.push_back({destination, ttl, data, timeout});
        sending_ = true;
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
                result.reply = {*core::parseDotted(a.from), a.rtt, a.kind};
            }
        }
        return result;
    }
    void close() override { log_.push_back("echo close"); }
    void cancel() override {
        log_.push_back("echo cancel");
        if (sending_ && !ignoresCancel) cancelled = true;
    }

  private:
    Log& log_;
    std::map<int, std::size_t> attempts_;
    bool sending_ = false;
};

}  // namespace test

// Probing through the process's own ICMP sockets: what the helper does for one probe request,
// without the lines between.
#include "trace/direct_echo_service.h"

#include <cstring>
#include <thread>

#include "trace/probe/probe_protocol.h"

namespace trace {

namespace {

// Awake for an answer while answers keep coming that soon, for the reason the helper's client is
// (ProbeTimings::answerSpin): waking from sleep costs as much as a hop on a LAN.
constexpr std::chrono::microseconds kAnswerSpin{300};

}  // namespace

bool DirectEchoService::open(std::string& why) {
    why.clear();
    if (v4_) return true;
    auto v4 = std::make_unique<probe::IcmpSocket>(core::IpFamily::V4);
    if (!v4->open(probe::SocketChoice::Auto, why)) return false;
    v4_ = std::move(v4);
    v6_ = std::make_unique<probe::IcmpSocket>(core::IpFamily::V6);
    whyNotV6_.clear();
    v6_->open(probe::SocketChoice::Auto, whyNotV6_);
    answersSoon_ = true;
    return true;
}

EchoResult DirectEchoService::sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                                       const std::string& data, std::chrono::milliseconds timeout) {
    if (!v4_) return {EchoStatus::Lost, {}, {}};
    if (const auto refused = probe::refusedDestination(destination))
        return {EchoStatus::Unsent, {}, *refused};
    probe::IcmpSocket& socket = destination.family == core::IpFamily::V4 ? *v4_ : *v6_;
    if (!socket.isOpen()) return {EchoStatus::Unsent, {}, whyNotV6_};
    std::this_thread::sleep_for(pace_.take(probe::TokenBucket::Clock::now()));
    const probe::ProbeRequest request{ttl, destination, data.size(), timeout};
    const probe::SentProbe sent = socket.send(request);
    if (sent.error) return {EchoStatus::Unsent, {}, std::strerror(sent.error)};
    const std::vector<probe::Flight> flight{
        {std::nullopt, destination, sent.sequence, sent.at, sent.at.steady + timeout, 0}};
    if (whileDue_) whileDue_();
    const EchoResult result =
        awaitAnswer(socket, flight,
                    answersSoon_ ? core::Clock::now() + kAnswerSpin : core::Clock::time_point{});
    answersSoon_ = core::Clock::now() - sent.at.steady <= kAnswerSpin;
    return result;
}

EchoResult DirectEchoService::awaitAnswer(probe::IcmpSocket& socket,
                                          const std::vector<probe::Flight>& flight,
                                          core::Clock::time_point spinUntil) {
    const probe::Flight& probe = flight.front();
    for (;;) {
        received_.clear();
        socket.receive(flight, received_);
        if (!received_.empty()) {
            const probe::ReceivedAnswer& r = received_.front();
            const auto roundTrip = probe::roundTrip(probe.sent, r.at);
            // Late however soon it is read, as the helper has it.
            if (probe.sent.steady + roundTrip > probe.deadline) return {};
            return {
                EchoStatus::Answered, {r.answer.from, roundTrip, r.answer.kind, r.answer.mtu}, {}};
        }
        const auto now = core::Clock::now();
        if (now >= probe.deadline) return {};
        if (now < spinUntil) continue;
        waiting_ = true;
        const core::WaitResult waited = waiter_.waitReadable(socket.fds().front(), probe.deadline);
        waiting_ = false;
        if (waited == core::WaitResult::Cancelled) return {EchoStatus::Cancelled, {}, {}};
    }
}

void DirectEchoService::close() {
    v4_.reset();
    v6_.reset();
}

void DirectEchoService::cancel() {
    // Outside our wait there is nothing to abandon, and the waiter may be in someone else's.
    if (waiting_) waiter_.cancel();
}

}  // namespace trace

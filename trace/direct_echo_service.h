// The echo service on ICMP sockets of the process's own, for a process that may open them itself
// (root, or a group that the system lets open ping sockets): no helper to start, and nothing
// between a probe and its answer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "trace/echo_service.h"
#include "trace/probe/icmp_socket.h"
#include "trace/probe/token_bucket.h"

namespace trace {

class DirectEchoService final : public EchoService {
  public:
    // waiter waits for the answers.
    explicit DirectEchoService(core::FdWaiter& waiter) : waiter_(waiter) {}

    // Its sockets send ICMP echo requests alone: it is taken for ICMP probes only.
    void useProbing(const Probing&) override {}
    // Opens a socket of each family unless they are open, as the helper does; without the IPv4
    // one it fails (why says why), without the IPv6 one each IPv6 probe is told why not.
    bool open(std::string& why) override;
    // Answers as the helper's client does, from the same sockets, matching and pace.
    EchoResult sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                        const std::string& data, std::chrono::milliseconds timeout) override;
    void close() override;
    void cancel() override;
    void prepare() override {}
    void whileAnswerIsDue(std::function<void()> work) override { whileDue_ = std::move(work); }

  private:
    // Reads what came for flight until its deadline, awake until spinUntil.
    EchoResult awaitAnswer(probe::IcmpSocket& socket, const std::vector<probe::Flight>& flight,
                           core::Clock::time_point spinUntil);

    core::FdWaiter& waiter_;
    std::unique_ptr<probe::IcmpSocket> v4_;
    std::unique_ptr<probe::IcmpSocket> v6_;
    std::string whyNotV6_;
    probe::TokenBucket pace_{probe::kProbeBurst, probe::kProbeInterval};
    std::vector<probe::ReceivedAnswer> received_;
    bool waiting_ = false;
    bool answersSoon_ = true;  // the last answer came within kAnswerSpin
    std::function<void()> whileDue_;
};

}  // namespace trace

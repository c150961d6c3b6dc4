// The echo service through the ostrelle-probe helper: one helper per open, started ahead of need,
// one line per probe.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "trace/echo_service.h"
#include "trace/probe_helper.h"

namespace trace {

struct ProbeTimings {
    std::chrono::milliseconds startWait{3000};  // for the helper's first line
    // Beyond a probe's own time-out, which the helper keeps; only a hung helper exceeds it.
    std::chrono::milliseconds replyMargin{500};
    std::chrono::milliseconds endGrace{200};  // to exit by itself once its input closes
    // How long the client stays awake for an answer, while answers keep coming that soon: a
    // wake-up from sleep costs some 30 to 100 us on a virtual machine, as much as a hop on a
    // LAN takes. A slower answer (a WAN hop, a silent one) ends it until one comes that soon
    // again, so a trace over the Internet spends it about once.
    std::chrono::microseconds answerSpin{300};
};

class ProbeEchoService final : public EchoService {
  public:
    // argv starts the helper, e.g. {"/usr/libexec/ostrelle/ostrelle-probe"}; waiter waits for
    // its lines (an event-loop waiter in the window, a PollWaiter elsewhere).
    ProbeEchoService(std::vector<std::string> argv, core::FdWaiter& waiter,
                     ProbeTimings timings = {});
    ~ProbeEchoService() override;

    // An open helper goes on with what it was opened for.
    void useProbing(const Probing& probing) override;
    // Takes the helper prepare() started when it is still ready and of the method used now, else
    // starts one.
    bool open(std::string& why) override;
    EchoResult sendEcho(const core::IpAddress& destination, std::uint8_t ttl,
                        const std::string& data, std::chrono::milliseconds timeout) override;
    // Closes the helper's input, so it exits by itself; prepare() or the destructor reaps it.
    void close() override;
    void cancel() override;
    // Ends the helpers closed since, and starts the next one unless one of the method used now is
    // waiting already.
    void prepare() override;
    void whileAnswerIsDue(std::function<void()> work) override { whileDue_ = std::move(work); }

    // "ping", "raw" or "udp", the socket the open helper opened; empty when none is open.
    const std::string& socketKind() const { return socketKind_; }

  private:
    using Helper = ProbeHelper;

    bool start(Helper& helper, std::string& why) const;
    // Reads the open helper's first line.
    HelperReady awaitReady(std::string& why);
    core::LineStatus readLine(std::string& line, core::Clock::duration wait,
                              core::Clock::duration spin = {});
    // Ends the open helper at once: one with a request outstanding will not read its EOF soon.
    void abandon();
    // A spare started for another method than the one used now is of no use: it goes with the
    // closed ones.
    void retireSpareOfAnotherMethod();

    std::vector<std::string> argv_;
    core::FdWaiter& waiter_;
    ProbeTimings timings_;
    Helper open_;
    Helper spare_;  // started by prepare(), its first line not read yet
    std::vector<std::unique_ptr<core::HelperProcess>> closed_;
    std::string socketKind_;
    Probing probing_;
    std::uint16_t openPort_ = 0;  // where the open helper's probes go
    bool waiting_ = false;
    bool answersSoon_ = true;  // the last answer came within answerSpin
    std::function<void()> whileDue_;
};

}  // namespace trace

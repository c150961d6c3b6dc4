// The echo service through the ostrelle-probe helper: one helper per open, one line per probe.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "trace/echo_service.h"

namespace trace {

struct ProbeTimings {
    std::chrono::milliseconds startWait{3000};  // for the helper's first line
    // Beyond a probe's own time-out, which the helper keeps; only a hung helper exceeds it.
    std::chrono::milliseconds replyMargin{500};
    std::chrono::milliseconds endGrace{200};  // to exit by itself once its input closes
};

class ProbeEchoService final : public EchoService {
  public:
    // argv starts the helper, e.g. {"/usr/libexec/ostrelle/ostrelle-probe"}; waiter waits for
    // its lines (an event-loop waiter in the window, a PollWaiter elsewhere).
    ProbeEchoService(std::vector<std::string> argv, core::FdWaiter& waiter,
                     ProbeTimings timings = {});
    ~ProbeEchoService() override;

    bool open(std::string& why) override;
    EchoResult sendEcho(std::uint32_t destination, std::uint8_t ttl, const std::string& data,
                        std::chrono::milliseconds timeout) override;
    void close() override;
    void cancel() override;

    // "ping" or "raw", the socket the running helper opened; empty when none runs.
    const std::string& socketKind() const { return socketKind_; }

  private:
    core::LineStatus readLine(std::string& line, core::Clock::duration wait);
    // A helper with a request outstanding will not read its EOF soon, so it gets no grace.
    void endHelper(bool idle);
    std::string helperName() const;

    std::vector<std::string> argv_;
    core::FdWaiter& waiter_;
    ProbeTimings timings_;
    std::unique_ptr<core::HelperProcess> helper_;
    std::unique_ptr<core::LineChannel> channel_;
    std::string socketKind_;
    bool waiting_ = false;
};

}  // namespace trace

// The tagged echo sender through the ostrelle-probe helper: one helper per open, a send request
// per probe, its answers read as they come.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "trace/echo_sender.h"
#include "trace/probe_helper.h"

namespace trace {

class ProbeEchoSender final : public EchoSender {
  public:
    // argv starts the helper; waiter waits for its first line (an event-loop waiter in the
    // window, a PollWaiter elsewhere), at most startWait.
    ProbeEchoSender(std::vector<std::string> argv, core::FdWaiter& waiter,
                    std::chrono::milliseconds startWait = std::chrono::milliseconds(3000));
    ~ProbeEchoSender() override;

    void useProbing(const Probing& probing) override { probing_ = probing; }
    bool open(std::string& why) override;
    bool send(const TaggedProbe& probe) override;
    void takeOutcomes(std::vector<TaggedOutcome>& into) override;
    int outcomeFd() const override;
    // Ends the helper at once: nobody waits for the answers still out.
    void close() override;
    void cancel() override;

  private:
    std::vector<std::string> argv_;
    core::FdWaiter& waiter_;
    std::chrono::milliseconds startWait_;
    ProbeHelper helper_;
    Probing probing_;
    std::uint16_t openPort_ = 0;  // where the open helper's probes go
    bool waiting_ = false;
};

}  // namespace trace

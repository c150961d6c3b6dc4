// What both clients of the probe helper do alike: start it, and read what its first line says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "trace/echo_service.h"
#include "trace/probe/probe_protocol.h"

namespace trace {

struct ProbeHelper {
    std::unique_ptr<core::HelperProcess> process;
    std::unique_ptr<core::LineChannel> channel;
    probe::ProbeMethod method = probe::ProbeMethod::Icmp;  // what it opened its sockets for
};

// Starts argv for probes of method, its lines to be read through waiter. On failure returns
// false and puts into why what the user is told.
bool startProbeHelper(const std::vector<std::string>& argv, probe::ProbeMethod method,
                      core::FdWaiter& waiter, ProbeHelper& helper, std::string& why);

enum class HelperReady { Ready, Failed, Cancelled };

// What the wait for the helper's first line came to: when ready, socketKind is "ping", "raw" or
// "udp";
// else why says what went wrong, naming the helper by its command.
HelperReady helperReady(core::LineStatus status, const std::string& line,
                        const std::vector<std::string>& argv, std::string& socketKind,
                        std::string& why);

}  // namespace trace

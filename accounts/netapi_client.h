// The client of the ostrelle-netapi helper: one helper per named-computer operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounts/credentials.h"
#include "accounts/netapi/netapi_protocol.h"
#include "accounts/time_of_day.h"
#include "accounts/window_logon.h"
#include "core/fd_waiter.h"

namespace accounts {

struct NetapiTimings {
    // The whole operation, however the server behaves: the helper is ended at this bound.
    std::chrono::milliseconds limit{30000};
    std::chrono::milliseconds endGrace{200};
};

// What one operation came to.
struct NetapiReply {
    bool answered = false;  // the helper ran to its end line
    std::uint32_t status = 0;
    std::optional<TimeOfDayInfo> time;
    std::vector<std::string> users;
};

// Any error status for a reply that has none of its own: the client library's for a failed
// connection.
inline constexpr std::uint32_t kNoConnection = netapi::kConnectFailed;

class NetapiClient {
  public:
    // argv starts the helper, e.g. {"/usr/libexec/ostrelle/ostrelle-netapi"}; the operation and
    // the computer follow it.
    NetapiClient(std::vector<std::string> argv, CredentialsPrompt& prompt,
                 NetapiTimings timings = {});

    // Runs the operation against the computer, waiting with waiter, with the credentials the
    // window keeps for it (else the user's ticket, or anonymously). Only when the computer
    // answered SMB and refused the logon does it ask for a user name and password (once a
    // round), and runs it again with them; the window keeps those that worked. An empty
    // computer name names no computer: nothing runs. Why an operation gave nothing (the
    // computer cannot be reached, refused the logon, does not offer the service; the helper
    // cannot work) goes to logon, for the window to tell; a Cancel of the user's is no problem.
    NetapiReply run(netapi::Operation operation, const std::string& computer,
                    core::FdWaiter& waiter, WindowLogon& logon);

  private:
    enum class Outcome { Answered, Refused, Failed, Cancelled };
    Outcome runOnce(netapi::Operation operation, const std::string& computer,
                    const Credentials& credentials, core::FdWaiter& waiter, WindowLogon& logon,
                    NetapiReply& reply);

    std::vector<std::string> argv_;
    CredentialsPrompt& prompt_;
    NetapiTimings timings_;
};

}  // namespace accounts

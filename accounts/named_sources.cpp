// Named requests go to the helper without the "\\" that the server name rule put in front.
#include "accounts/named_sources.h"

#include "accounts/server_name.h"

namespace accounts {

std::optional<TimeOfDayInfo> NamedTimeOfDay::remoteTimeOfDay(const std::string& serverName,
                                                             core::FdWaiter& waiter,
                                                             WindowLogon& logon) {
    if (serverName.empty()) return local_.remoteTimeOfDay(serverName, waiter, logon);
    const NetapiReply reply =
        client_.run(netapi::Operation::Time, computerOf(serverName), waiter, logon);
    // An answered run can still end in an error, such as "end 53", so the status is checked as
    // well. Even on success reply.time may be empty, when no time line could be read.
    if (!reply.answered || reply.status != kNerrSuccess) return std::nullopt;
    return reply.time;
}

UserEnumBatch NamedUserEnum::enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                                       core::FdWaiter& waiter, WindowLogon& logon) {
    if (serverName.empty()) return local_.enumUsers(serverName, resumeHandle, waiter, logon);
    // Handle 0 alone runs the helper. Later handles index the kept list whatever serverName they
    // bring, so an enumeration of another computer must start again at 0.
    if (resumeHandle == 0) {
        NetapiReply reply =
            client_.run(netapi::Operation::Users, computerOf(serverName), waiter, logon);
        users_ = std::move(reply.users);
        // reply.answered is not consulted: after a timeout the names read so far are still handed
        // out, and this status, which run() never leaves at 0 on failure, marks the list as
        // incomplete.
        finalStatus_ = reply.status;
    }
    return entryOf(users_, resumeHandle, finalStatus_);
}

}  // namespace accounts

// The first collected name reuses the empty starting element; later ones are appended.
#include "accounts/user_list.h"

#include "accounts/server_name.h"

namespace accounts {

bool collectUsers(std::vector<std::string>& userNames, const std::string& serverNameTyped,
                  UserEnumSource& source, core::FdWaiter& waiter, WindowLogon& logon,
                  const UserListHooks& hooks) {
    userNames.assign(1, std::string());
    const std::string serverName = serverNameFor(serverNameTyped);
    std::uint32_t resumeHandle = 0;
    std::uint32_t status = kNerrSuccess;
    bool announcing = true;
    do {
        const UserEnumBatch batch = source.enumUsers(serverName, resumeHandle, waiter, logon);
        status = batch.status;
        resumeHandle = batch.resumeHandle;
        if ((status == kErrorMoreData || status == kNerrSuccess) && batch.entriesRead > 0) {
            const std::size_t index = userNames[0].empty() ? 0 : userNames.size();
            userNames.resize(index + 1);
            userNames[index] = hooks.toText(batch.namePointer());
            if (announcing) announcing = hooks.announce(userNames[index]);
        }
        if (!hooks.yield()) break;
    } while (status == kErrorMoreData);
    return true;
}

}  // namespace accounts

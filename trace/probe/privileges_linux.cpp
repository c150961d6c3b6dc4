// Dropping capabilities and set-id identities with the raw kernel calls (no libcap needed).
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "trace/probe/privileges.h"

namespace probe {

bool dropPrivileges(std::string& why) {
    const auto fail = [&why](const char* step) {
        why = std::string("cannot drop privileges (") + step + "): " + std::strerror(errno);
        return false;
    };
    // A set-id install must not keep the owner's identity either.
    const gid_t gid = getgid();
    const uid_t uid = getuid();
    if (getegid() != gid && setresgid(gid, gid, gid) != 0) return fail("setresgid");
    if (geteuid() != uid && setresuid(uid, uid, uid) != 0) return fail("setresuid");

    // Ambient capabilities would survive the capset below; old kernels lack them (EINVAL).
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        return fail("clear ambient");
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) return fail("capset");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return fail("no_new_privs");

    __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, left) != 0) return fail("capget");
    for (const auto& set : left) {
        if (set.effective || set.permitted || set.inheritable) {
            errno = EPERM;
            return fail("capabilities remain");
        }
    }
    return true;
}

std::string helperPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "ostrelle-probe";
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace probe

// Proxies and the search path from the environment, pppd from the file system; the kernel's
// part comes from its view.
#include <string_view>

#include "connection/kernel_connected_state.h"
#include "core/text.h"

// Completes the state derived from the kernel's view with the proxy and RAS bits. They are OR-ed
// in, so the result and the bits already set stay as they were. One copy of the environment per
// query serves both the proxy variables and PATH.
extern char** environ;

namespace connection {
namespace {

namespace fs = std::filesystem;

bool proxySet(const Environment& environment) {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        const auto it = environment.find(name);
        // A variable set to an empty value counts as unset, and the search goes on with the next
        // name.
        if (it != environment.end() && !it->second.empty()) return true;
    }
    return false;
}

bool executableFile(const fs::path& file) {
    std::error_code error;
    // The error code keeps a missing file from throwing. Symbolic links are followed, so a link to
    // a program counts.
    const fs::file_status status = fs::status(file, error);
    const auto anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !error && fs::is_regular_file(status) &&
           (status.permissions() & anyExec) != fs::perms::none;
}

// pppd in an absolute directory of PATH or in one of the system's program directories.
bool pppdInstalled(const Environment& environment, const std::vector<fs::path>& programDirs) {
    std::vector<fs::path> dirs;
    if (const auto path = environment.find("PATH"); path != environment.end()) {
        for (const std::string& dir : core::splitWords(path->second, ":"))
            if (dir.front() == '/') dirs.emplace_back(dir);
    }
    dirs.insert(dirs.end(), programDirs.begin(), programDirs.end());
    for (const fs::path& dir : dirs)
        if (executableFile(dir / "pppd")) return true;
    return false;
}

}  // namespace

Environment processEnvironment() {
    Environment environment;
    // The pointer itself can be null, for instance after clearenv().
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // The split is at the first equals sign: A=b=c gives the name A and the value b=c. Of
        // entries with the same name emplace keeps the first.
        if (equals != std::string_view::npos)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

ConnectedState KernelConnectedState::query() {
    ConnectedState state = stateOfKernel(sources_.kernel());
    const Environment environment = sources_.environment();
    if (proxySet(environment)) state.flags |= kConnectionProxy;
    if (pppdInstalled(environment, sources_.programDirs)) state.flags |= kRasInstalled;
    return state;
}

}  // namespace connection

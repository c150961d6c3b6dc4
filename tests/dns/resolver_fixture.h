// Resolver paths for tests: a fixture tree laid out like a machine's, or a resolver file alone.
#pragma once

#include <filesystem>
#include <string>

#include "dns/resolver_paths.h"

namespace test {

// Every source at the place the machine keeps it, under root instead of "/".
inline dns::ResolverPaths pathsUnder(const std::filesystem::path& root) {
    const dns::ResolverPaths machine;
    const auto under = [&](const std::filesystem::path& p) { return root / p.relative_path(); };
    return {under(machine.resolvConf),     under(machine.resolvedUpstream),
            under(machine.networkManager), under(machine.networkdLeases),
            under(machine.dhclientLeases), under(machine.proc)};
}

// The resolver file alone: every other source (the DHCP leases of whatever interface holds the
// default route) and the host name read as absent, so a test's lookup never picks up this
// machine's servers.
inline dns::ResolverPaths onlyResolvConf(const std::string& file) {
    dns::ResolverPaths paths = pathsUnder("/nonexistent");
    paths.resolvConf = file;
    return paths;
}

}  // namespace test

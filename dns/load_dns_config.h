// LoadDnsConfig: the DNS servers and domains of the machine into the lookup state, with the
// three routines it reads them through.
#pragma once

#include <string>

#include "dns/library_loader.h"
#include "dns/mod_mx_query.h"
#include "dns/network_params.h"
#include "dns/registry.h"

namespace dns {

struct ResolverSources {
    LibraryLoader& libraries;
    NetworkParams& networkParams;
    Registry& registry;
};

// Recomputes DnsServers, DnsServerCount, LocalDomain and RootDomain from scratch.
void LoadDnsConfig(modMXQuery& state, ResolverSources& sources);

// The text before its first NUL with spaces trimmed; a text without NUL comes back unchanged.
std::string TrimAtNul(const std::string& text);

// The string in the registry value, or defaultValue. Never throws; always closes what it opened.
std::string ReadRegistryString(Registry& registry, RegistryRoot root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue);

// True when the library can be found and exports the function.
bool IsApiAvailable(LibraryLoader& libraries, const std::string& library,
                    const std::string& function);

}  // namespace dns

// LoadDnsConfig: the DNS servers and domains of the machine into the lookup state, with the
// two routines it reads them through.
#pragma once

#include <string>

#include "dns/config_sources.h"
#include "dns/mod_mx_query.h"
#include "dns/network_params.h"

namespace dns {

struct ResolverSources {
    NetworkParams& networkParams;
    ConfigSources& config;
};

// Recomputes DnsServers, DnsServerCount, LocalDomain and RootDomain from scratch: the network
// parameters first, then six configuration sources in a fixed order for what they leave open.
void LoadDnsConfig(modMXQuery& state, ResolverSources& sources);

// The text before its first NUL with spaces trimmed; a text without NUL comes back unchanged.
std::string TrimAtNul(const std::string& text);

// The source's text, or defaultValue when it is absent. Never throws: a source that fails
// reads as absent.
std::string ReadConfigString(ConfigSources& sources, ConfigSource source,
                             const std::string& defaultValue);

}  // namespace dns

// The machine's own sources for the lookup, made once by the program: the resolver
// configuration file and Linux's configuration sources, UDP and TCP sockets, random query IDs.
#pragma once

#include <utility>

#include "dns/config_sources.h"
#include "dns/dns_transport.h"
#include "dns/mx_query.h"
#include "dns/network_params.h"
#include "dns/query_ids.h"
#include "dns/resolver_paths.h"

namespace dns {

struct SystemMxSources {
    explicit SystemMxSources(const ResolverPaths& paths = {}) : params(paths), config(paths) {}

    // The lookup's platform; the socket library and host resolver are the ones the trace uses.
    MxPlatform platform(core::SocketLibrary& sockets, core::HostResolver& resolver) {
        return {{params, config}, sockets, transport, resolver, ids};
    }

    ResolvConfParams params;
    LinuxConfigSources config;
    SocketDnsTransport transport;
    RandomQueryIds ids;
};

}  // namespace dns

// The machine's own sources for the lookup, made once by the program: the resolver
// configuration file, no registry, the dynamic linker, UDP and TCP sockets, random query IDs.
#pragma once

#include <string>
#include <utility>

#include "dns/dns_transport.h"
#include "dns/library_loader.h"
#include "dns/mx_query.h"
#include "dns/network_params.h"
#include "dns/query_ids.h"
#include "dns/registry.h"

namespace dns {

struct SystemMxSources {
    explicit SystemMxSources(std::string resolvConfPath = "/etc/resolv.conf")
        : params(std::move(resolvConfPath)) {}

    // The lookup's platform; the socket library and host resolver are the ones the trace uses.
    MxPlatform platform(core::SocketLibrary& sockets, core::HostResolver& resolver) {
        return {{libraries, params, registry}, sockets, transport, resolver, ids};
    }

    DynamicLibraryLoader libraries;
    ResolvConfParams params;
    AbsentRegistry registry;
    SocketDnsTransport transport;
    RandomQueryIds ids;
};

}  // namespace dns

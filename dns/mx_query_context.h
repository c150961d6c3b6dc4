// The lookup state of the run together with the platform its lookups run on.
#pragma once

#include <memory>
#include <string>

#include "dns/mx_query.h"

namespace dns {

// main creates one for the whole run and hands it to frmMXQuery; closing the window keeps it.
class MxQueryContext {
  public:
    MxQueryContext(MxPlatform platform, MxQueryOptions options)
        : platform_(platform), options_(options) {}
    virtual ~MxQueryContext() = default;
    MxQueryContext(const MxQueryContext&) = delete;
    MxQueryContext& operator=(const MxQueryContext&) = delete;

    modMXQuery& state() { return state_; }
    const MxQueryOptions& options() const { return options_; }

    // QueryMx on this run's state, waiting for answers through waiter.
    std::string QueryMx(const std::string& domain, core::FdWaiter& waiter) {
        return dns::QueryMx(state_, platform_, waiter, options_, domain);
    }

  private:
    modMXQuery state_;
    MxPlatform platform_;
    MxQueryOptions options_;
};

struct SystemLookupOptions {
    std::string resolvConfPath = "/etc/resolv.conf";
    MxQueryOptions query;
};

// The machine's own sources: the resolver configuration file, no registry, the dynamic
// linker, the system resolver for server names, UDP and TCP sockets, random query IDs.
std::unique_ptr<MxQueryContext> makeSystemMxQueryContext(const SystemLookupOptions& options = {});

}  // namespace dns

// The lookup state of the run together with the platform its lookups run on.
#pragma once

#include <string>

#include "dns/mx_query.h"

namespace dns {

// main creates one for the whole run and hands it to frmMXQuery; closing the window keeps it.
class MxQueryContext {
  public:
    explicit MxQueryContext(MxPlatform platform, MxQueryOptions options = {})
        : platform_(platform), options_(options) {}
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

}  // namespace dns

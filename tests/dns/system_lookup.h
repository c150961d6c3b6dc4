// The lookup on the machine's own platform, pointed at a test server's resolver file and port
// and at nothing else of the machine's configuration.
#pragma once

#include <string>

#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "tests/dns/dns_server.h"
#include "tests/dns/resolver_fixture.h"

namespace test {

class SystemLookup {
  public:
    SystemLookup(const std::string& resolvConfPath, const dns::MxQueryOptions& options)
        : sources_(onlyResolvConf(resolvConfPath)),
          context_(sources_.platform(sockets_, resolver_), options) {}
    SystemLookup(const SystemLookup&) = delete;
    SystemLookup& operator=(const SystemLookup&) = delete;

    dns::MxQueryContext& context() { return context_; }

    // Looks the domain up; the mail servers found, in ranked order, as dig's are compared.
    std::vector<DigMx> lookUp(const std::string& domain, core::FdWaiter& waiter) {
        context_.QueryMx(domain, waiter);
        std::vector<DigMx> found;
        for (int i = 0; i < context_.state().MxRecordCount; ++i)
            found.push_back(
                {context_.state().MxRecords[i].Preference, context_.state().MxRecords[i].Server});
        return found;
    }

  private:
    core::NullSocketLibrary sockets_;
    core::SystemHostResolver resolver_;
    dns::SystemMxSources sources_;
    dns::MxQueryContext context_;
};

}  // namespace test

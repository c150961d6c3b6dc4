// The system's lookup platform, owned by the context that uses it.
#include "dns/mx_query_context.h"

#include "dns/resolv_conf_params.h"
#include "dns/socket_transport.h"

namespace dns {
namespace {

// Built before the context base, which keeps references into it.
struct SystemParts {
    explicit SystemParts(const std::string& resolvConfPath) : params(resolvConfPath) {}
    DynamicLibraryLoader libraries;
    ResolvConfParams params;
    AbsentRegistry registry;
    core::NullSocketLibrary sockets;
    SocketDnsTransport transport;
    core::SystemHostResolver resolver;
    RandomQueryIds ids;
};

class SystemMxQueryContext final : private SystemParts, public MxQueryContext {
  public:
    explicit SystemMxQueryContext(const SystemLookupOptions& options)
        : SystemParts(options.resolvConfPath),
          MxQueryContext(
              MxPlatform{{libraries, params, registry}, sockets, transport, resolver, ids},
              options.query) {}
};

}  // namespace

std::unique_ptr<MxQueryContext> makeSystemMxQueryContext(const SystemLookupOptions& options) {
    return std::make_unique<SystemMxQueryContext>(options);
}

}  // namespace dns

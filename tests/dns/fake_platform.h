// Everything one QueryMx needs, wired to the test doubles of tests/support.
#pragma once

#include <string>
#include <vector>

#include "core/dotted_address.h"
#include "dns/mx_query.h"
#include "tests/dns/dns_packet.h"
#include "tests/support/fake_dns_transport.h"
#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_library_loader.h"
#include "tests/support/fake_network_params.h"
#include "tests/support/fake_query_ids.h"
#include "tests/support/fake_registry.h"
#include "tests/support/fake_socket_library.h"
#include "tests/support/fake_waiter.h"

namespace test {

inline std::uint32_t ip(const std::string& dotted) { return *core::parseDotted(dotted); }

// Everything one QueryMx needs.
struct FakePlatform {
    FakeLibraryLoader libraries;
    FakeNetworkParams params;
    FakeRegistry registry;
    FakeSocketLibrary sockets;
    FakeDnsTransport transport;
    FakeHostResolver resolver;
    FakeQueryIds ids;
    FakeWaiter waiter;
    dns::MxQueryOptions options;

    FakePlatform() { libraries.installed["iphlpapi.dll"] = {"GetNetworkParams"}; }
    dns::MxPlatform platform() {
        return {{libraries, params, registry}, sockets, transport, resolver, ids};
    }
    void servers(std::vector<std::string> list, std::string domain) {
        params.answer = dns::NetworkParamsInfo{std::move(domain), std::move(list)};
    }
    std::string query(dns::modMXQuery& state, const std::string& domain) {
        return dns::QueryMx(state, platform(), waiter, options, domain);
    }
};

}  // namespace test

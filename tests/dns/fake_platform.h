// Everything one QueryMx needs, wired to the test doubles of tests/support.
#pragma once

#include <string>
#include <vector>

#include "core/ip_address.h"
#include "dns/mx_query.h"
#include "tests/dns/dns_packet.h"
#include "tests/support/fake_config_sources.h"
#include "tests/support/fake_dns_transport.h"
#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_network_params.h"
#include "tests/support/fake_query_ids.h"
#include "tests/support/fake_socket_library.h"
#include "tests/support/fake_waiter.h"

namespace test {

// The address of a dotted IPv4 or an IPv6 text.
inline core::IpAddress ip(const std::string& text) { return *core::parseIpAddress(text); }

// Everything one QueryMx needs.
struct FakePlatform {
    FakeNetworkParams params;
    FakeConfigSources config;
    FakeSocketLibrary sockets;
    FakeDnsTransport transport;
    FakeHostResolver resolver;
    FakeQueryIds ids;
    FakeWaiter waiter;
    dns::MxQueryOptions options;

    dns::MxPlatform platform() { return {{params, config}, sockets, transport, resolver, ids}; }
    void servers(std::vector<std::string> list, std::string domain) {
        params.answer = dns::NetworkParamsInfo{std::move(domain), std::move(list)};
    }
    std::string query(dns::modMXQuery& state, const std::string& domain) {
        return dns::QueryMx(state, platform(), waiter, options, domain);
    }
};

}  // namespace test

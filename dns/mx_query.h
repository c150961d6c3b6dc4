// The MX lookup: the query message, the exchange with the first DNS server, the parent retry.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fd_waiter.h"
#include "core/host_resolver.h"
#include "core/ip_address.h"
#include "core/socket_library.h"
#include "dns/dns_transport.h"
#include "dns/load_dns_config.h"
#include "dns/mod_mx_query.h"
#include "dns/query_ids.h"

namespace dns {

// What a lookup runs on.
struct MxPlatform {
    ResolverSources config;
    core::SocketLibrary& sockets;
    DnsTransport& transport;
    core::HostResolver& resolver;
    QueryIdSource& queryIds;
};

struct MxQueryOptions {
    std::uint16_t port = 53;
    std::chrono::milliseconds wait{5000};  // bound of each wait for an answer
};

inline constexpr std::size_t kReceiveBufferSize = 2049;
inline constexpr std::size_t kMaxDatagram = 2048;

// Asks the first DNS server, of either family, for the domain's MX records (the local domain
// when empty) and leaves the result in state. Throws MxQueryError, MalformedAnswerError and
// LookupCancelled.
std::string QueryMx(modMXQuery& state, const MxPlatform& platform, core::FdWaiter& waiter,
                    const MxQueryOptions& options, const std::string& domain);

// The domain in label form, without the closing zero: each label preceded by its length. One
// trailing dot is dropped; a name with an empty label, a label over 63 bytes or more than 255
// bytes on the wire raises MxQueryError saying which.
std::string EncodeQueryName(const std::string& domain);

// The server text's address: a dotted IPv4 or an IPv6 address as written (its zone kept), else
// the host name's first IPv4 address, looked up while waiter waits (so the window stays live);
// nothing when it has none or the wait was cancelled. 255.255.255.255 is never a server: it is
// also the value that says "no address".
std::optional<core::IpAddress> ResolveServerAddress(core::HostResolver& resolver,
                                                    const std::string& server,
                                                    core::FdWaiter& waiter);

// The query message: header with the ID and RD set, the question, QTYPE MX, QCLASS IN.
std::vector<std::uint8_t> buildMxQuery(std::uint16_t id, const std::string& domain);

}  // namespace dns

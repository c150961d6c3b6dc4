// QueryMx: one attempt per domain, UDP first, TCP when the answer comes back truncated.
#include "dns/mx_query.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/dotted_address.h"
#include "core/read_pacer.h"
#include "dns/mx_answer.h"
#include "dns/mx_errors.h"

namespace dns {
namespace {

constexpr std::uint8_t kFlagQr = 0x80;  // byte 2: a response
constexpr std::uint8_t kFlagTc = 0x02;  // byte 2: truncated
constexpr std::uint8_t kFlagRd = 0x01;  // byte 2: recursion desired

// The domain's length as the window's text counts it: UTF-16 units of the UTF-8 text.
std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;  // a lead byte starts a character
        if (c >= 0xF0) ++n;           // beyond the BMP: a surrogate pair
    }
    return n;
}

std::uint8_t asciiLower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The answer to our query: the same ID, a response, and our question alone, its name in any
// letter case (RFC 5452). The query is the header and that question, so it is compared whole.
bool answersQuery(std::span<const std::uint8_t> message, std::span<const std::uint8_t> query) {
    if (message.size() < query.size() || message[0] != query[0] || message[1] != query[1] ||
        (message[2] & kFlagQr) == 0 || message[4] != 0 || message[5] != 1) {
        return false;
    }
    for (std::size_t i = 12; i < query.size(); ++i)
        if (asciiLower(message[i]) != asciiLower(query[i])) return false;
    return true;
}

std::string responseCodeName(int rcode) {
    switch (rcode) {
        case 1:
            return "format error";
        case 2:
            return "server failure";
        case 4:
            return "not implemented";
        case 5:
            return "refused";
        default:
            return "response code " + std::to_string(rcode);
    }
}

// RCODE 0 and 3 (no such name) are answers, the second without records; any other code says
// that the server has none to give, so neither the records nor a parent domain can follow.
void throwOnServerFailure(std::span<const std::uint8_t> answer) {
    const int rcode = answer[3] & 0x0F;
    if (rcode != 0 && rcode != 3)
        throw MxQueryError("The DNS server could not answer the query (" + responseCodeName(rcode) +
                           ")");
}

void throwIfPassed(core::Clock::time_point deadline) {
    if (core::Clock::now() >= deadline) throw MxQueryError(kProblemReceiving);
}

// Before each read of an answer: past the deadline the lookup fails, and a flood of what the
// lookup drops is read at the pacer's rate, the rest left to the kernel, so it costs little CPU.
void beforeRead(core::ReadPacer& pacer, core::FdWaiter& waiter, core::Clock::time_point deadline) {
    throwIfPassed(deadline);
    if (const auto until = pacer.pauseBeforeRead(core::Clock::now())) {
        if (waiter.pauseUntil(std::min(*until, deadline)) == core::WaitResult::Cancelled)
            throw LookupCancelled();
        throwIfPassed(deadline);
    }
}

// Releases the socket library once on every way out of an attempt, closing its sockets first.
class Attempt {
  public:
    explicit Attempt(core::SocketLibrary& sockets) : sockets_(sockets) {}
    ~Attempt() { release(); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        stream.reset();
        datagram.reset();
        sockets_.release();
    }

    std::unique_ptr<DatagramSocket> datagram;
    std::unique_ptr<StreamConnection> stream;

  private:
    core::SocketLibrary& sockets_;
    bool released_ = false;
};

// The zone is left out: the socket is connected to the server, so the kernel already keeps
// out datagrams from the same address on another interface, and it names the zone its own way.
bool sameHost(const Endpoint& a, const Endpoint& b) {
    return a.address.family == b.address.family && a.address.bytes == b.address.bytes &&
           a.port == b.port;
}

// Waits for the server's answer. Anything else is dropped and the wait goes on until the same
// deadline, which is checked before every read, so a flood of such datagrams cannot extend it:
// datagrams from elsewhere, empty or oversized ones, and those that do not answer our query.
// Returns the answer's length in buffer.
std::size_t receiveUdpAnswer(DatagramSocket& socket,
                             std::array<std::uint8_t, kReceiveBufferSize>& buffer,
                             const Endpoint& server, std::span<const std::uint8_t> query,
                             core::FdWaiter& waiter, core::Clock::time_point deadline) {
    core::ReadPacer pacer;
    for (;;) {
        beforeRead(pacer, waiter, deadline);
        buffer.fill(0);
        const Datagram d =
            socket.receiveFrom(std::span(buffer.data(), kMaxDatagram), waiter, deadline);
        if (d.status == Datagram::Status::Cancelled) throw LookupCancelled();
        if (d.status != Datagram::Status::Received) throw MxQueryError(kProblemReceiving);
        if (!sameHost(d.from, server) || d.size == 0 || d.size > kMaxDatagram) continue;
        if (answersQuery(std::span(buffer.data(), d.size), query)) return d.size;
    }
}

void throwOnStream(StreamStatus status) {
    if (status == StreamStatus::Cancelled) throw LookupCancelled();
    if (status != StreamStatus::Done) throw MxQueryError(kProblemReceiving);
}

// The same question over TCP (RFC 7766): two-byte length prefix each way, one bounded wait.
std::vector<std::uint8_t> exchangeOverTcp(Attempt& attempt, const MxPlatform& platform,
                                          core::FdWaiter& waiter, const MxQueryOptions& options,
                                          const Endpoint& server,
                                          const std::vector<std::uint8_t>& query) {
    const auto deadline = core::Clock::now() + options.wait;
    StreamStatus status = StreamStatus::Failed;
    attempt.stream = platform.transport.connectStream(server, waiter, deadline, status);
    if (!attempt.stream)
        throwOnStream(status == StreamStatus::Done ? StreamStatus::Failed : status);

    std::vector<std::uint8_t> framed{static_cast<std::uint8_t>(query.size() >> 8),
                                     static_cast<std::uint8_t>(query.size() & 0xFF)};
    framed.insert(framed.end(), query.begin(), query.end());
    throwOnStream(attempt.stream->sendAll(framed));

    core::ReadPacer pacer;
    for (;;) {
        beforeRead(pacer, waiter, deadline);
        std::array<std::uint8_t, 2> prefix{};
        throwOnStream(attempt.stream->receiveExact(prefix, waiter, deadline));
        std::vector<std::uint8_t> message(static_cast<std::size_t>(prefix[0] << 8 | prefix[1]));
        throwOnStream(attempt.stream->receiveExact(message, waiter, deadline));
        if (answersQuery(message, query)) return message;
    }
}

// One query for state.QueryDomain. Returns the answer, or nothing when the attempt gives up
// quietly (socket library, socket or server address unavailable).
std::optional<std::vector<std::uint8_t>> askServer(const modMXQuery& state,
                                                   const MxPlatform& platform,
                                                   core::FdWaiter& waiter,
                                                   const MxQueryOptions& options) {
    if (!platform.sockets.start()) return std::nullopt;
    Attempt attempt(platform.sockets);
    const std::string& named = state.DnsServers[0];
    const auto address = ResolveServerAddress(platform.resolver, named, waiter);
    if (!address) return std::nullopt;
    // fe80::/10 is on every link: without a zone no socket can say which one to ask it on.
    if (core::isLinkLocalV6(*address) && address->scope.empty())
        throw MxQueryError("The DNS server " + named +
                           " is a link-local address without the interface to reach it on (as in " +
                           named + "%eth0), so it cannot be asked");
    attempt.datagram = platform.transport.openDatagram(address->family);
    if (!attempt.datagram) return std::nullopt;
    const Endpoint server{*address, options.port};

    const std::uint16_t id = platform.queryIds.nextId();
    const std::vector<std::uint8_t> query = buildMxQuery(id, state.QueryDomain);
    if (attempt.datagram->sendTo(query, server) <= 0) throw MxQueryError(kProblemSending);

    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    const std::size_t size = receiveUdpAnswer(*attempt.datagram, buffer, server, query, waiter,
                                              core::Clock::now() + options.wait);
    std::vector<std::uint8_t> answer(buffer.begin(), buffer.begin() + size);
    // A truncated answer may lack records or hold only some: ask again where it all fits.
    if (answer[2] & kFlagTc)
        answer = exchangeOverTcp(attempt, platform, waiter, options, server, query);
    attempt.release();
    return answer;
}

}  // namespace

std::string QueryMx(modMXQuery& state, const MxPlatform& platform, core::FdWaiter& waiter,
                    const MxQueryOptions& options, const std::string& domain) {
    std::string asked = domain;
    for (;;) {
        resetMxResult(state);
        if (state.DnsServerCount == 0) {
            ResolverSources sources = platform.config;
            LoadDnsConfig(state, sources);
            if (state.DnsServerCount == 0) throw MxQueryError(kNoDnsEntries);
        }
        if (asked.empty()) asked = state.LocalDomain;
        if (characterCount(asked) < 5) throw MxQueryError(kNoValidDomain);
        state.QueryDomain = asked;

        const auto answer = askServer(state, platform, waiter, options);
        if (!answer) return {};
        throwOnServerFailure(*answer);
        std::uint16_t answerCount = static_cast<std::uint16_t>((*answer)[6] << 8 | (*answer)[7]);
        if (answerCount != 0) {
            int position = 12;
            return ParseMxAnswers(state, *answer, position, answerCount);
        }

        // No records: try the parent domain while the root domain lies inside this one.
        const std::string& query = state.QueryDomain;
        const std::size_t root = state.RootDomain.empty() ? 0 : query.find(state.RootDomain);
        if (root == std::string::npos || root == 0) return {};
        const std::size_t dot = query.find('.');
        if (dot == std::string::npos) return {};
        state.QueryDomain = query.substr(dot + 1);
        asked = state.QueryDomain;
    }
}

std::string EncodeQueryName(const std::string& domain) {
    // One trailing dot marks the name as complete, as resolvers take it; it is no empty label.
    std::string_view name(domain);
    if (name.ends_with('.')) name.remove_suffix(1);
    std::string result;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot - start);
        if (label.empty()) throw MxQueryError(kEmptyLabel);
        if (label.size() > kMaxLabelLength)
            throw MxQueryError("The domain name has a label of " + std::to_string(label.size()) +
                               " bytes; a label is 1 to 63 bytes");
        result += static_cast<char>(label.size());
        result += label;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (result.size() + 1 > kMaxNameLength)
        throw MxQueryError("The domain name is " + std::to_string(result.size() + 1) +
                           " bytes on the wire; a name is at most 255 bytes");
    return result;
}

std::optional<core::IpAddress> ResolveServerAddress(core::HostResolver& resolver,
                                                    const std::string& server,
                                                    core::FdWaiter& waiter) {
    std::optional<std::uint32_t> v4;
    if (const auto literal = core::parseIpAddress(server)) {
        if (literal->family == core::IpFamily::V6) return literal;
        v4 = literal->v4Address();
    } else if (const auto found = resolver.firstAddress(server, waiter).address;
               found && found->family == core::IpFamily::V4) {
        // Only a name with no IPv4 address at all gives an IPv6 one, and a server named so is
        // reached at an IPv4 address or not at all.
        v4 = found->v4Address();
    }
    if (!v4 || *v4 == core::kNoAddress) return std::nullopt;
    return core::IpAddress::v4(*v4);
}

std::vector<std::uint8_t> buildMxQuery(std::uint16_t id, const std::string& domain) {
    const std::string name = EncodeQueryName(domain);
    const std::size_t length = 12 + name.size() + 5;
    std::vector<std::uint8_t> message(length, 0);
    message[0] = static_cast<std::uint8_t>(id >> 8);
    message[1] = static_cast<std::uint8_t>(id & 0xFF);
    message[2] = kFlagRd;  // standard query, recursion desired
    message[5] = 1;        // QDCOUNT
    std::copy(name.begin(), name.end(), message.begin() + 12);
    // The name's zero byte stays; then QTYPE MX and QCLASS IN.
    message[length - 3] = 0x0F;
    message[length - 1] = 0x01;
    return message;
}

}  // namespace dns

// QueryMx: one attempt per domain, UDP first, TCP when the answer comes back truncated.
#include "dns/mx_query.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/dotted_address.h"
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

// The answer to our query: the same ID, and a response rather than a query.
bool answersQuery(std::span<const std::uint8_t> message, std::uint16_t id) {
    return message.size() >= 3 && (message[0] << 8 | message[1]) == id &&
           (message[2] & kFlagQr) != 0;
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

// Waits for the server's answer; datagrams from elsewhere or with another ID are dropped and
// the wait goes on until the same deadline. Returns the answer's length in buffer.
std::size_t receiveUdpAnswer(DatagramSocket& socket,
                             std::array<std::uint8_t, kReceiveBufferSize>& buffer,
                             const Endpoint& server, std::uint16_t id, core::FdWaiter& waiter,
                             core::Clock::time_point deadline) {
    for (;;) {
        buffer.fill(0);
        const Datagram d =
            socket.receiveFrom(std::span(buffer.data(), kMaxDatagram), waiter, deadline);
        if (d.status == Datagram::Status::Cancelled) throw LookupCancelled();
        if (d.status != Datagram::Status::Received) throw MxQueryError(kProblemReceiving);
        if (!(d.from == server)) continue;
        if (d.size == 0 || d.size > kMaxDatagram) throw MxQueryError(kProblemReceiving);
        if (!answersQuery(std::span(buffer.data(), d.size), id)) continue;
        return d.size;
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
                                          const std::vector<std::uint8_t>& query,
                                          std::uint16_t id) {
    const auto deadline = core::Clock::now() + options.wait;
    StreamStatus status = StreamStatus::Failed;
    attempt.stream = platform.transport.connectStream(server, waiter, deadline, status);
    if (!attempt.stream)
        throwOnStream(status == StreamStatus::Done ? StreamStatus::Failed : status);

    std::vector<std::uint8_t> framed{static_cast<std::uint8_t>(query.size() >> 8),
                                     static_cast<std::uint8_t>(query.size() & 0xFF)};
    framed.insert(framed.end(), query.begin(), query.end());
    throwOnStream(attempt.stream->sendAll(framed));

    for (;;) {
        std::array<std::uint8_t, 2> prefix{};
        throwOnStream(attempt.stream->receiveExact(prefix, waiter, deadline));
        std::vector<std::uint8_t> message(static_cast<std::size_t>(prefix[0] << 8 | prefix[1]));
        throwOnStream(attempt.stream->receiveExact(message, waiter, deadline));
        if (answersQuery(message, id)) return message;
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
    attempt.datagram = platform.transport.openDatagram();
    if (!attempt.datagram) return std::nullopt;
    const std::uint32_t address = ResolveServerAddress(platform.resolver, state.DnsServers[0]);
    if (address == core::kNoAddress) return std::nullopt;
    const Endpoint server{address, options.port};

    const std::uint16_t id = platform.queryIds.nextId();
    const std::vector<std::uint8_t> query = buildMxQuery(id, state.QueryDomain);
    if (attempt.datagram->sendTo(query, server) <= 0) throw MxQueryError(kProblemSending);

    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    const std::size_t size = receiveUdpAnswer(*attempt.datagram, buffer, server, id, waiter,
                                              core::Clock::now() + options.wait);
    std::vector<std::uint8_t> answer(buffer.begin(), buffer.begin() + size);
    // A truncated answer may lack records or hold only some: ask again where it all fits.
    if (answer[2] & kFlagTc)
        answer = exchangeOverTcp(attempt, platform, waiter, options, server, query, id);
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
        if (answer->size() < 8) throw OutOfRangeError();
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
    std::string result;
    std::string label;
    const auto close = [&] {
        if (label.size() > 255)
            throw std::length_error("A label of the domain is longer than 255 characters");
        result += static_cast<char>(label.size());
        result += label;
        label.clear();
    };
    for (char c : domain) {
        if (c == '.')
            close();
        else
            label += c;
    }
    close();
    return result;
}

std::uint32_t ResolveServerAddress(core::HostResolver& resolver, const std::string& server) {
    if (const auto dotted = core::parseDotted(server); dotted && *dotted != core::kNoAddress)
        return *dotted;
    return resolver.firstIPv4(server).value_or(core::kNoAddress);
}

std::vector<std::uint8_t> buildMxQuery(std::uint16_t id, const std::string& domain) {
    const std::string name = EncodeQueryName(domain);
    const std::size_t length = 12 + name.size() + 5;
    if (length > kQueryBufferSize) throw OutOfRangeError();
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

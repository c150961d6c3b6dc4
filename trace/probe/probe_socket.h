// What the helper's sockets share: the one interface the helper probes through, whatever the
// method, and how each reads what the kernel received and matches it to the probes in flight.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ip_address.h"
#include "trace/probe/flights.h"
#include "trace/probe/probe_match.h"
#include "trace/probe/probe_protocol.h"

namespace probe {

// Grows a vector without zeroing what it adds.
template <class T>
struct LeftAsItIs : std::allocator<T> {
    template <class U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
};
// What recvmsg reads into. Zeroing the 64 KiB an ICMP socket keeps faulted in all of its pages
// at the helper's start (half of the helper's page faults), where a read touches only what it
// fills.
using ReceiveBuffer = std::vector<std::uint8_t, LeftAsItIs<std::uint8_t>>;

struct SentProbe {
    std::uint16_t sequence = 0;  // what its answer carries back
    Stamp at;
    int error = 0;  // the errno of a send that failed, so no answer can come
};

// An answer to a probe in flight, with the time it came.
struct ReceivedAnswer {
    std::uint16_t sequence = 0;
    HopAnswer answer;
    Stamp at;
};

// The helper's socket (or sockets) of one family for one probe method.
class ProbeSocket {
  public:
    virtual ~ProbeSocket() = default;
    // Opens what the method needs, while the helper still holds its privileges; choice tells
    // the ICMP socket which kind to open. On failure puts into why one line telling the user
    // what to do.
    virtual bool open(SocketChoice choice, std::string& why) = 0;
    virtual bool isOpen() const = 0;
    // What the probes leave through, for the helper's first line: "ping", "raw" or "udp".
    virtual std::string_view kind() const = 0;
    // To wait on for answers.
    virtual std::span<const int> fds() const = 0;
    // Sends one probe of the socket's method to a destination of its family (to request's port,
    // for UDP and TCP: the helper puts the method's default there), with a sequence number of
    // its own.
    virtual SentProbe send(const ProbeRequest& request) = 0;
    // Reads everything queued, without waiting, and appends the answers to the flights of this
    // socket's family; other programs' packets and answers to probes no longer in flight are
    // dropped.
    virtual void receive(const std::vector<Flight>& flights,
                         std::vector<ReceivedAnswer>& answers) = 0;
};

// A random 16-bit number, for identifiers the kernel does not choose.
std::uint16_t randomIdentifier();

bool isPermissionError(int error);

// The unspecified address of family, to bind to.
core::IpAddress anyAddress(core::IpFamily family);

// A socket address the kernel wrote into a buffer of its own, copied out before it is read.
std::optional<core::IpAddress> addressAt(const void* address, socklen_t length);

// The kernel's time of arrival on each answer, as ping reads it; without it the time the helper
// read the answer stands.
void stampArrivals(int fd);

// Now, as a probe leaves.
Stamp departure();

// Sets the TTL (the hop limit over IPv6) of what fd sends; the errno, or 0.
int setTtl(int fd, core::IpFamily family, int ttl);

// A raw ICMP (ICMPv6) socket that the kernel lets pass possible answers alone, their arrivals
// stamped; -1 with error set when it cannot be opened.
int openRawIcmp(core::IpFamily family, int& error);

// One datagram's buffer for recvmsg, with its sender (or, from an error queue, where the quoted
// packet went) and room for an extended error with its offender and for the time stamp.
struct Received {
    sockaddr_storage name{};
    alignas(cmsghdr) char control[512];
    iovec data{};
    msghdr message{};
    explicit Received(ReceiveBuffer& buffer);
    // What recvmsg read, or nothing when nothing is queued (or the socket failed).
    std::optional<std::span<const std::uint8_t>> read(int fd, int flags);
    std::optional<core::IpAddress> sender() const { return addressAt(&name, message.msg_namelen); }
    // When it came: the kernel's stamp where it gave one.
    Stamp arrival();

    // What an error queue's entry says of the ICMP error it holds.
    struct ExtendedError {
        std::uint8_t type = 0;
        std::uint8_t code = 0;
        std::uint32_t info = 0;  // the MTU of a PacketTooBig
        core::IpAddress offender;
    };
    // Nothing when the entry holds no ICMP error of family.
    std::optional<ExtendedError> extendedError(core::IpFamily family);

  private:
    ReceiveBuffer& buffer_;
};

// Offers the key (keyOf(flight)) of each flight of family to match, until one is taken; from
// sent the answer.
template <class KeyOf, class Match>
void matchFlights(const std::vector<Flight>& flights, core::IpFamily family, KeyOf keyOf,
                  const core::IpAddress& from, const Stamp& at,
                  std::vector<ReceivedAnswer>& answers, Match match) {
    for (const Flight& flight : flights) {
        if (flight.destination.family != family) continue;
        if (const std::optional<Answer> answer = match(keyOf(flight))) {
            const HopAnswer hop{from, answer->kind, answer->type, answer->code, answer->mtu};
            answers.push_back({flight.sequence, hop, at});
            return;
        }
    }
}

// The ICMP messages a raw ICMP socket received (over IPv4 past their IP header, its checksum
// checked), matched to the flights.
template <class KeyOf>
void receiveRawIcmp(int fd, ReceiveBuffer& buffer, const std::vector<Flight>& flights,
                    core::IpFamily family, KeyOf keyOf, std::vector<ReceivedAnswer>& answers) {
    for (Received received(buffer);;) {
        const auto packet = received.read(fd, 0);
        if (!packet) return;
        const auto from = received.sender();
        // IPv4 comes with its IP header, IPv6 without.
        const auto icmp = family == core::IpFamily::V6 ? packet : rawIpv4Message(*packet);
        if (!from || !icmp) continue;
        matchFlights(flights, family, keyOf, *from, received.arrival(), answers,
                     [&](const ProbeKey& key) { return matchMessage(*icmp, *from, key); });
    }
}

// The ICMP errors of a ping or UDP socket's error queue, matched to the flights.
template <class KeyOf>
void receiveQueuedErrors(int fd, ReceiveBuffer& buffer, const std::vector<Flight>& flights,
                         core::IpFamily family, KeyOf keyOf, std::vector<ReceivedAnswer>& answers) {
    for (Received received(buffer);;) {
        const auto quoted = received.read(fd, MSG_ERRQUEUE);
        if (!quoted) return;
        // Where the quoted probe went.
        const auto original = received.sender();
        const auto error = received.extendedError(family);
        if (!original || !error) continue;
        const QueuedError queued{error->type, error->code, error->info, *original, *quoted};
        matchFlights(flights, family, keyOf, error->offender, received.arrival(), answers,
                     [&](const ProbeKey& key) { return matchQueuedError(queued, key); });
    }
}

}  // namespace probe

// Test double of the DNS sockets: a script of what arrives on the UDP socket after each send and
// of the TCP exchange, with everything sent recorded and the open sockets counted.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dns/dns_transport.h"
#include "tests/dns/dns_packet.h"

namespace test {

struct SentDatagram {
    Bytes bytes;
    dns::Endpoint to;
};

// What arrives on the UDP socket after a send: a reply made from the query, or a receive
// status. When the script runs out the wait times out, or, for a flood, the transport's
// endless arrival comes again and again.
struct Arrival {
    using Reply = std::function<Bytes(const Bytes& query)>;
    Arrival(dns::Endpoint sender, Reply r) : from(sender), reply(std::move(r)) {}
    explicit Arrival(dns::Datagram::Status s) : status(s) {}

    dns::Datagram::Status status = dns::Datagram::Status::Received;
    dns::Endpoint from;
    Reply reply;
    std::optional<std::size_t> claimedSize;  // a datagram longer than it shows
};

// A TCP exchange: the bytes the server sends back for the framed query, then it closes.
struct StreamScript {
    static StreamScript replying(std::function<Bytes(const Bytes&)> reply) {
        StreamScript s;
        s.reply = std::move(reply);
        return s;
    }
    bool connects = true;
    dns::StreamStatus connectStatus = dns::StreamStatus::Failed;
    std::function<Bytes(const Bytes& framedQuery)> reply;
    Bytes endless;  // sent again and again once the reply's bytes are read, for a flood
    dns::StreamStatus endStatus = dns::StreamStatus::Failed;  // once the bytes run out
};

class FakeDnsTransport final : public dns::DnsTransport {
  public:
    bool socketSucceeds = true;
    std::deque<Arrival> arrivals;
    std::optional<Arrival> endless;
    std::optional<StreamScript> stream;
    std::vector<SentDatagram> sent;
    std::vector<Bytes> streamSent;
    std::vector<dns::Endpoint> streamConnects;
    std::vector<core::IpFamily> socketFamilies;  // of each UDP socket made
    long sendResult = -2;                        // -2: report the whole message as sent
    int openSockets = 0;
    int socketsMade = 0;

    std::unique_ptr<dns::DatagramSocket> openDatagram(core::IpFamily family) override;
    std::unique_ptr<dns::StreamConnection> connectStream(const dns::Endpoint& server,
                                                         core::FdWaiter&, core::Clock::time_point,
                                                         dns::StreamStatus& status) override;
};

class FakeDatagramSocket final : public dns::DatagramSocket {
  public:
    explicit FakeDatagramSocket(FakeDnsTransport& t) : t_(t) { ++t_.openSockets; }
    ~FakeDatagramSocket() override { --t_.openSockets; }
    long sendTo(std::span<const std::uint8_t> message, const dns::Endpoint& to) override {
        t_.sent.push_back({Bytes(message.begin(), message.end()), to});
        return t_.sendResult == -2 ? static_cast<long>(message.size()) : t_.sendResult;
    }
    dns::Datagram receiveFrom(std::span<std::uint8_t> buffer, core::FdWaiter&,
                              core::Clock::time_point) override {
        if (t_.arrivals.empty() && !t_.endless) return {dns::Datagram::Status::TimedOut, 0, {}};
        Arrival a = t_.arrivals.empty() ? *t_.endless : t_.arrivals.front();
        if (!t_.arrivals.empty()) t_.arrivals.pop_front();
        if (a.status != dns::Datagram::Status::Received) return {a.status, 0, {}};
        const Bytes bytes = a.reply ? a.reply(t_.sent.back().bytes) : Bytes{};
        const std::size_t n = std::min(bytes.size(), buffer.size());
        std::copy(bytes.begin(), bytes.begin() + n, buffer.begin());
        return {a.status, a.claimedSize.value_or(bytes.size()), a.from};
    }

  private:
    FakeDnsTransport& t_;
};

class FakeStream final : public dns::StreamConnection {
  public:
    FakeStream(FakeDnsTransport& t, StreamScript s) : t_(t), script_(std::move(s)) {
        ++t_.openSockets;
    }
    ~FakeStream() override { --t_.openSockets; }
    dns::StreamStatus sendAll(std::span<const std::uint8_t> bytes) override {
        t_.streamSent.emplace_back(bytes.begin(), bytes.end());
        pending_ = script_.reply ? script_.reply(t_.streamSent.back()) : Bytes{};
        return dns::StreamStatus::Done;
    }
    dns::StreamStatus receiveExact(std::span<std::uint8_t> buffer, core::FdWaiter&,
                                   core::Clock::time_point) override {
        if (read_ == pending_.size()) {
            pending_.clear();
            read_ = 0;
        }
        while (!script_.endless.empty() && pending_.size() - read_ < buffer.size())
            pending_.insert(pending_.end(), script_.endless.begin(), script_.endless.end());
        if (pending_.size() - read_ < buffer.size()) return script_.endStatus;
        std::copy(pending_.begin() + read_, pending_.begin() + read_ + buffer.size(),
                  buffer.begin());
        read_ += buffer.size();
        return dns::StreamStatus::Done;
    }

  private:
    FakeDnsTransport& t_;
    StreamScript script_;
    Bytes pending_;
    std::size_t read_ = 0;
};

inline std::unique_ptr<dns::DatagramSocket> FakeDnsTransport::openDatagram(core::IpFamily family) {
    if (!socketSucceeds) return nullptr;
    ++socketsMade;
    socketFamilies.push_back(family);
    return std::make_unique<FakeDatagramSocket>(*this);
}

inline std::unique_ptr<dns::StreamConnection> FakeDnsTransport::connectStream(
    const dns::Endpoint& server, core::FdWaiter&, core::Clock::time_point,
    dns::StreamStatus& status) {
    streamConnects.push_back(server);
    if (!stream || !stream->connects) {
        status = stream ? stream->connectStatus : dns::StreamStatus::Failed;
        return nullptr;
    }
    status = dns::StreamStatus::Done;
    return std::make_unique<FakeStream>(*this, *stream);
}

}  // namespace test

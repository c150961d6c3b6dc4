// Test doubles of the lookup's platform: library probe, network parameters, registry, sockets.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host_resolver.h"
#include "dns/mx_query.h"
#include "tests/dns/dns_packet.h"

namespace test {

inline std::uint32_t ip(const std::string& dotted) { return *core::parseDotted(dotted); }

class FakeLibraries final : public dns::LibraryLoader {
  public:
    std::map<std::string, std::set<std::string>> installed;  // library -> exports
    std::set<std::string> loaded;                            // already in the process
    std::vector<std::string> calls;

    Handle loadedLibrary(const std::string& name) override {
        calls.push_back("loaded " + name);
        return loaded.count(name) ? handleOf(name) : nullptr;
    }
    Handle loadLibrary(const std::string& name) override {
        calls.push_back("load " + name);
        return installed.count(name) ? handleOf(name) : nullptr;
    }
    bool exportsFunction(Handle library, const std::string& function) override {
        const std::string& name = *static_cast<const std::string*>(library);
        calls.push_back("exports " + name + " " + function);
        return installed[name].count(function) > 0;
    }
    void freeLibrary(Handle library) override {
        calls.push_back("free " + *static_cast<const std::string*>(library));
    }

  private:
    Handle handleOf(const std::string& name) {
        return const_cast<std::string*>(&*names_.insert(name).first);
    }
    std::set<std::string> names_;
};

class FakeNetworkParams final : public dns::NetworkParams {
  public:
    std::optional<dns::NetworkParamsInfo> answer;  // nothing: the size call did not ask a buffer
    int queries = 0;

    std::string libraryName() const override { return "iphlpapi.dll"; }
    std::string functionName() const override { return "GetNetworkParams"; }
    std::optional<dns::NetworkParamsInfo> query() override {
        ++queries;
        return answer;
    }
};

class FakeRegistry final : public dns::Registry {
  public:
    // (sub-key, value name) -> the value's bytes, its NUL included.
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::set<std::string> missingKeys;  // every other sub-key exists
    bool throwOnData = false;
    std::vector<std::string> reads;  // value names asked, in order
    int opened = 0;
    int closed = 0;

    void setString(const std::string& subKey, const std::string& name, const std::string& text) {
        values[{subKey, name}] = text + std::string(1, '\0');
    }

    long openKey(dns::RegistryRoot, const std::string& subKey, std::uint32_t options,
                 std::uint32_t access, Key& key) override {
        if (missingKeys.count(subKey) || options != 0 || access != dns::kKeyRead)
            return dns::kErrorFileNotFound;
        ++opened;
        openKeys_.push_back(subKey);
        key = openKeys_.size();
        return dns::kErrorSuccess;
    }
    long queryValue(Key key, const std::string& name, std::uint32_t&, std::uint8_t* data,
                    std::uint32_t& size) override {
        const auto found = values.find({openKeys_.at(key - 1), name});
        if (!data) reads.push_back(name);
        if (found == values.end()) return dns::kErrorFileNotFound;
        if (!data) {
            size = static_cast<std::uint32_t>(found->second.size());
            return dns::kErrorSuccess;
        }
        if (throwOnData) throw std::runtime_error("registry read failed");
        std::copy(found->second.begin(), found->second.begin() + size, data);
        return dns::kErrorSuccess;
    }
    void closeKey(Key) override { ++closed; }

  private:
    std::vector<std::string> openKeys_;
};

class FakeSocketLibrary final : public core::SocketLibrary {
  public:
    bool startSucceeds = true;
    int starts = 0;  // successful ones, each owed one release
    int releases = 0;
    bool start() override {
        if (startSucceeds) ++starts;
        return startSucceeds;
    }
    bool release() override {
        ++releases;
        return true;
    }
};

class FakeResolver final : public core::HostResolver {
  public:
    std::map<std::string, std::uint32_t> hosts;
    std::vector<std::string> asked;
    std::optional<std::uint32_t> firstIPv4(const std::string& host) override {
        asked.push_back(host);
        const auto found = hosts.find(host);
        if (found == hosts.end()) return std::nullopt;
        return found->second;
    }
};

class FixedQueryIds final : public dns::QueryIdSource {
  public:
    std::uint16_t id = 0x4242;
    std::uint16_t nextId() override { return id; }
};

struct SentDatagram {
    Bytes bytes;
    dns::Endpoint to;
};

// What arrives on the UDP socket after a send: a reply made from the query, or a receive
// status. When the script runs out the wait times out.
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
    dns::StreamStatus endStatus = dns::StreamStatus::Failed;  // once the bytes run out
};

class FakeTransport final : public dns::DnsTransport {
  public:
    bool socketSucceeds = true;
    std::deque<Arrival> arrivals;
    std::optional<StreamScript> stream;
    std::vector<SentDatagram> sent;
    std::vector<Bytes> streamSent;
    std::vector<dns::Endpoint> streamConnects;
    long sendResult = -2;  // -2: report the whole message as sent
    int openSockets = 0;
    int socketsMade = 0;

    std::unique_ptr<dns::DatagramSocket> openDatagram() override;
    std::unique_ptr<dns::StreamConnection> connectStream(const dns::Endpoint& server,
                                                         core::FdWaiter&, core::Clock::time_point,
                                                         dns::StreamStatus& status) override;
};

class FakeDatagramSocket final : public dns::DatagramSocket {
  public:
    explicit FakeDatagramSocket(FakeTransport& t) : t_(t) { ++t_.openSockets; }
    ~FakeDatagramSocket() override { --t_.openSockets; }
    long sendTo(std::span<const std::uint8_t> message, const dns::Endpoint& to) override {
        t_.sent.push_back({Bytes(message.begin(), message.end()), to});
        return t_.sendResult == -2 ? static_cast<long>(message.size()) : t_.sendResult;
    }
    dns::Datagram receiveFrom(std::span<std::uint8_t> buffer, core::FdWaiter&,
                              core::Clock::time_point) override {
        if (t_.arrivals.empty()) return {dns::Datagram::Status::TimedOut, 0, {}};
        Arrival a = t_.arrivals.front();
        t_.arrivals.pop_front();
        if (a.status != dns::Datagram::Status::Received) return {a.status, 0, {}};
        const Bytes bytes = a.reply ? a.reply(t_.sent.back().bytes) : Bytes{};
        const std::size_t n = std::min(bytes.size(), buffer.size());
        std::copy(bytes.begin(), bytes.begin() + n, buffer.begin());
        return {a.status, a.claimedSize.value_or(bytes.size()), a.from};
    }

  private:
    FakeTransport& t_;
};

class FakeStream final : public dns::StreamConnection {
  public:
    FakeStream(FakeTransport& t, StreamScript s) : t_(t), script_(std::move(s)) {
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
        if (pending_.size() - read_ < buffer.size()) return script_.endStatus;
        std::copy(pending_.begin() + read_, pending_.begin() + read_ + buffer.size(),
                  buffer.begin());
        read_ += buffer.size();
        return dns::StreamStatus::Done;
    }

  private:
    FakeTransport& t_;
    StreamScript script_;
    Bytes pending_;
    std::size_t read_ = 0;
};

inline std::unique_ptr<dns::DatagramSocket> FakeTransport::openDatagram() {
    if (!socketSucceeds) return nullptr;
    ++socketsMade;
    return std::make_unique<FakeDatagramSocket>(*this);
}

inline std::unique_ptr<dns::StreamConnection> FakeTransport::connectStream(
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

// The question name of a query, dotted.
inline std::string questionOf(const Bytes& query, std::size_t at = 12) {
    std::string name;
    while (at < query.size() && query[at] != 0) {
        if (!name.empty()) name += '.';
        name.append(query.begin() + at + 1, query.begin() + at + 1 + query[at]);
        at += query[at] + 1;
    }
    return name;
}

inline std::uint16_t idOf(const Bytes& query) {
    return static_cast<std::uint16_t>(query[0] << 8 | query[1]);
}

// A waiter that is never asked: the fakes do not wait.
class NoWaiter final : public core::FdWaiter {
  public:
    core::WaitResult waitReadable(int, core::Clock::time_point) override {
        return core::WaitResult::Ready;
    }
    void cancel() override {}
};

// Everything one QueryMx needs, wired to the fakes above.
struct FakePlatform {
    FakeLibraries libraries;
    FakeNetworkParams params;
    FakeRegistry registry;
    FakeSocketLibrary sockets;
    FakeTransport transport;
    FakeResolver resolver;
    FixedQueryIds ids;
    NoWaiter waiter;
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

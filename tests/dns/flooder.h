// A DNS server on a loopback port (IPv4 or IPv6) that answers a query with a flood of what is
// not the answer, for a set time: over UDP, datagrams of another ID from several threads at once;
// over TCP, after a truncated answer over UDP, an endless stream of empty messages.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "tests/dns/dns_server.h"

namespace test {

class Flooder {
  public:
    enum class Over { Udp, Tcp };
    static constexpr int kSenders = 6;

    Flooder(Over over, std::chrono::milliseconds length, const std::string& loopback = "127.0.0.1")
        : over_(over), until_(std::chrono::steady_clock::now() + length) {
        port_ = freeLoopbackPort(loopback);
        udp_ = boundSocket(SOCK_DGRAM, loopback, port_);
        if (over_ == Over::Tcp) {
            tcp_ = boundSocket(SOCK_STREAM, loopback, port_);
            ::listen(tcp_, 1);
        }
        server_ = std::thread([this] { serve(); });
    }
    ~Flooder() {
        stop_ = true;
        server_.join();
        for (const int fd : {udp_, tcp_})
            if (fd >= 0) ::close(fd);
    }
    Flooder(const Flooder&) = delete;
    Flooder& operator=(const Flooder&) = delete;

    int port() const { return port_; }
    // Datagrams or bytes sent so far.
    std::uint64_t sent() const { return sent_; }

  private:
    bool flooding() const { return !stop_ && std::chrono::steady_clock::now() < until_; }

    // Readable within 100 ms; short waits, so that a stop is seen soon.
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }

    void serve() {
        std::uint8_t query[512];
        sockaddr_storage client{};
        socklen_t length = sizeof client;
        ssize_t n = -1;
        while (flooding() && n < 12) {
            if (readable(udp_))
                n = ::recvfrom(udp_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&client),
                               &length);
        }
        if (n < 12) return;
        std::vector<std::uint8_t> reply(query, query + n);
        reply[2] |= 0x80;  // a response
        if (over_ == Over::Tcp) {
            reply[2] |= 0x02;  // truncated: ask again over TCP
            ::sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&client),
                     length);
            floodStream();
            return;
        }
        reply[1] ^= 0xFF;  // another ID: a guess at the query's
        // Each sender counts on its own and adds up now and then, so they do not contend.
        const auto send = [&] {
            std::uint64_t sent = 0;
            while (flooding()) {
                if (::sendto(udp_, reply.data(), reply.size(), 0,
                             reinterpret_cast<const sockaddr*>(&client), length) > 0 &&
                    ++sent == 1024) {
                    sent_ += std::exchange(sent, 0);
                }
            }
            sent_ += sent;
        };
        std::vector<std::thread> senders;
        for (int i = 1; i < kSenders; ++i) senders.emplace_back(send);
        send();
        for (std::thread& t : senders) t.join();
    }

    void floodStream() {
        while (flooding() && !readable(tcp_)) {
        }
        if (!flooding()) return;
        const int connection = ::accept(tcp_, nullptr, nullptr);
        const std::vector<std::uint8_t> empties(64 * 1024, 0);  // length prefixes of 0
        while (flooding()) {
            pollfd p{connection, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::send(connection, empties.data(), empties.size(), MSG_NOSIGNAL);
            if (n <= 0) break;  // the client has gone
            sent_ += static_cast<std::uint64_t>(n);
        }
        ::close(connection);
    }

    Over over_;
    std::chrono::steady_clock::time_point until_;
    int port_ = 0;
    int udp_ = -1;
    int tcp_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread server_;
};

}  // namespace test

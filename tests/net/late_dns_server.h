// A DNS server on a loopback port that answers every MX query with one exchanger, a set time
// after the query came in, or never, on a thread of its own; and the system's lookup pointed at
// it through a resolver file of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "tests/dns/system_lookup.h"

namespace testnet {

class LateDnsServer {
  public:
    // A negative delay: queries are read and never answered.
    explicit LateDnsServer(std::chrono::milliseconds delay) : delayMs_(delay.count()) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LateDnsServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    LateDnsServer(const LateDnsServer&) = delete;
    LateDnsServer& operator=(const LateDnsServer&) = delete;

    std::uint16_t port() const { return port_; }
    void setDelay(std::chrono::milliseconds delay) { delayMs_ = delay.count(); }

  private:
    void serve() {
        for (;;) {
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, query, sizeof query, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 12) return;  // shut down
            const long long delay = delayMs_;
            if (delay < 0) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            std::string answer(reinterpret_cast<const char*>(query), static_cast<std::size_t>(n));
            answer[2] = static_cast<char>(answer[2] | 0x80);  // a response
            answer[7] = 1;                                    // one answer record
            // Owned by the question's name: MX 10, the exchanger "mx" under that name.
            const unsigned char record[] = {0xC0, 0x0C, 0, 15, 0, 1,   0,   0,    0x0E, 0x10,
                                            0,    7,    0, 10, 2, 'm', 'x', 0xC0, 0x0C};
            answer.append(reinterpret_cast<const char*>(record), sizeof record);
            ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     length);
        }
    }

    std::atomic<long long> delayMs_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

class LateDnsLookup {
  public:
    // wait: the bound of each of the lookup's waits for an answer.
    LateDnsLookup(std::chrono::milliseconds delay, std::chrono::milliseconds wait)
        : server(delay), resolvConf_(writeResolvConf(this)), lookup_(resolvConf_, options(wait)) {}
    ~LateDnsLookup() { std::remove(resolvConf_.c_str()); }
    LateDnsLookup(const LateDnsLookup&) = delete;
    LateDnsLookup& operator=(const LateDnsLookup&) = delete;

    dns::MxQueryContext& context() { return lookup_.context(); }
    LateDnsServer server;

  private:
    // Named for this process and this object, so lookups in parallel do not share it.
    static std::string writeResolvConf(const void* owner) {
        const std::string path = "/tmp/ostrelle-late-dns-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(owner));
        std::ofstream(path) << "nameserver 127.0.0.1\n";
        return path;
    }
    dns::MxQueryOptions options(std::chrono::milliseconds wait) const {
        dns::MxQueryOptions o;
        o.port = server.port();
        o.wait = wait;
        return o;
    }

    std::string resolvConf_;
    test::SystemLookup lookup_;
};

}  // namespace testnet

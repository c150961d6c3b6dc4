// Peers a named-computer request may meet, each inside a network namespace of the test's own:
// a listener on a TCP port that does not speak SMB, and a DNS server that never answers. Each
// runs on a thread of its own that entered the namespace, so its sockets live there.
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace test {

class HostilePeer {
  public:
    enum class Kind {
        Silent,     // accepts and never answers
        Garbage,    // answers whatever comes with bytes that are no SMB
        Close,      // accepts and closes at once
        Reset,      // accepts and resets the connection
        SilentDns,  // a UDP port that reads every query and answers none
    };

    // Listens on address:port inside the namespace; throws std::runtime_error when it cannot.
    HostilePeer(const std::string& netnsName, const std::string& address, int port, Kind kind);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    // Every byte that came in, from every connection or datagram.
    std::string received() const;

  private:
    void serve(int listener);

    Kind kind_;
    int stop_ = -1;  // an eventfd that ends the thread
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

}  // namespace test

// setns on the peer's own thread, then one poll loop over its sockets and the stop event.
#include "tests/accounts/hostile_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stdexcept>
#include <vector>

namespace test {

namespace {

// A socket bound inside the namespace, or -1 with why.
int listenIn(const std::string& netnsName, const std::string& address, int port, bool datagram,
             std::string& why) {
    // The path under /var/run/netns is where ip netns keeps a handle for each named namespace. The
    // descriptor is needed only until setns has used it.
    const int ns = ::open(("/var/run/netns/" + netnsName).c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread, so this function has to run on the peer's own thread;
    // the rest of the test process stays in its namespace.
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
        why = "cannot enter " + netnsName + ": " + std::strerror(errno);
        if (ns >= 0) ::close(ns);
        return -1;
    }
    ::close(ns);
    // A socket belongs to the namespace its thread is in when it is created, so this must come
    // after setns.
    const int s = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    // A datagram socket is ready once bound, so listen is tried only for a stream.
    if (::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        (!datagram && ::listen(s, 16) != 0)) {
        // The reason is built before close, which could change errno.
        why = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
              std::strerror(errno);
        ::close(s);
        return -1;
    }
    return s;
}

}  // namespace

HostilePeer::HostilePeer(const std::string& netnsName, const std::string& address, int port,
                         Kind kind)
    : kind_(kind), stop_(::eventfd(0, EFD_CLOEXEC)) {
    // The promise moves into the thread and the future stays here, so the constructor can wait
    // until the port is bound and a test can connect as soon as it returns.
    std::promise<std::string> ready;
    std::future<std::string> started = ready.get_future();
    thread_ =
        std::thread([this, netnsName, address, port, kind, ready = std::move(ready)]() mutable {
            std::string why;
            const int listener = listenIn(netnsName, address, port, kind == Kind::SilentDns, why);
            // An empty reason means the port is open. It has to be handed over before serve, which
            // does not return until the peer is stopped.
            ready.set_value(why);
            if (listener >= 0) serve(listener);
        });
    // A constructor that throws gets no destructor call, so the thread is joined and the eventfd
    // closed here; destroying a joinable std::thread would end the process.
    if (const std::string why = started.get(); !why.empty()) {
        thread_.join();
        ::close(stop_);
        throw std::runtime_error(why);
    }
}

HostilePeer::~HostilePeer() {
    const std::uint64_t one = 1;
    // The write makes stop_ readable and wakes poll. If it failed, the join below could wait for
    // ever.
    if (::write(stop_, &one, sizeof one) < 0) std::abort();
    thread_.join();
    ::close(stop_);
}

std::string HostilePeer::received() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void HostilePeer::serve(int listener) {
    std::vector<int> clients;
    for (;;) {
        // Rebuilt each round: index 0 is the stop event, 1 the listener, and the clients follow
        // from 2.
        std::vector<pollfd> watched{{stop_, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const int c : clients) watched.push_back({c, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        if (watched[0].revents) break;
        char bytes[4096];
        if (watched[1].revents && kind_ == Kind::SilentDns) {
            const ssize_t n = ::recv(listener, bytes, sizeof bytes, 0);
            const std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) received_.append(bytes, static_cast<std::size_t>(n));
        } else if (watched[1].revents) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            if (kind_ == Kind::Reset) {
                // A linger time of zero makes close send a reset instead of an orderly end.
                const linger now{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            if (kind_ == Kind::Close || kind_ == Kind::Reset)
                ::close(c);
            else
                clients.push_back(c);
        }
        // The loop runs over watched, not clients: a connection accepted in this round waits for
        // the next poll, and an erase cannot shift the index.
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents) continue;
            const int c = watched[i].fd;
            const ssize_t n = ::recv(c, bytes, sizeof bytes, 0);
            if (n <= 0) {
                ::close(c);
                std::erase(clients, c);
                continue;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                received_.append(bytes, static_cast<std::size_t>(n));
            }
            if (kind_ == Kind::Garbage) {
                // sizeof counts past the leading NUL bytes, where strlen would stop, and the 1
                // taken off is the literal's own terminator.
                static const char kGarbage[] = "\x00\x00\x00\x10garbage garbage!";
                ::send(c, kGarbage, sizeof kGarbage - 1, MSG_NOSIGNAL);
            }
        }
    }
    for (const int c : clients) ::close(c);
    ::close(listener);
}

}  // namespace test

// getaddrinfo behind the resolver interface; a name's lookup hands its answer back through an
// eventfd that the caller's waiter watches.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/dotted_address.h"
#include "core/fd_waiter.h"
#include "core/host_resolver.h"
#include "core/socket_address.h"

namespace core {

namespace {

// The first IPv4 address of the answer, else its first IPv6 one; nothing when it has neither.
std::optional<IpAddress> lookUp(const std::string& host, int family, int flags) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || found == nullptr) return std::nullopt;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    std::optional<IpAddress> address;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            address = ipAddressOf(entry->ai_addr, entry->ai_addrlen);
            break;
        }
        if (entry->ai_family == AF_INET6 && !address)
            address = ipAddressOf(entry->ai_addr, entry->ai_addrlen);
    }
    // A zone means something on its link alone, and answers from further away come without one.
    if (address && !isLinkLocalV6(*address)) address->scope.clear();
    return address;
}

// The IPv6 literal that host is, without the brackets URLs put around one; nothing for any other
// text.
std::optional<std::string> ipv6Literal(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto parsed = parseIpAddress(host);
    if (!parsed || parsed->family != IpFamily::V6) return std::nullopt;
    return std::string(host);
}

// An embedded NUL would silently shorten the name the resolver sees.
bool resolvable(const std::string& host) {
    return !host.empty() && host.find('\0') == std::string::npos;
}

// What needs no lookup: no resolvable name, or an address typed as such.
bool answeredAtOnce(const std::string& host) {
    return !resolvable(host) || parseDotted(host) || ipv6Literal(host);
}

// One lookup's answer, shared by the caller that waits for it and the thread that finds it.
struct Answer {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> wanted{true};
    std::mutex mutex;
    bool done = false;
    std::optional<IpAddress> address;

    Answer() = default;
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() {
        if (fd >= 0) ::close(fd);
    }

    void settle(std::optional<IpAddress> found) {
        {
            const std::lock_guard lock(mutex);
            address = std::move(found);
            done = true;
        }
        // Only a full counter fails the write, and that is readable anyway.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
};

}  // namespace

std::optional<IpAddress> systemAddressOf(const std::string& host) {
    if (!resolvable(host)) return std::nullopt;
    // The resolver turns a literal's zone into its interface, and refuses one that names none.
    if (const auto literal = ipv6Literal(host)) return lookUp(*literal, AF_INET6, AI_NUMERICHOST);
    return lookUp(host, AF_UNSPEC, 0);
}

SystemHostResolver::SystemHostResolver(Lookup lookUp, std::chrono::milliseconds bound)
    : lookUp_(std::move(lookUp)), bound_(bound), threads_({kUseful, kMostThreads}) {}

ResolvedHost SystemHostResolver::firstAddress(const std::string& host, FdWaiter& waiter) {
    // A typed address costs no thread, so the trace's first probe goes out at once.
    if (answeredAtOnce(host)) return {systemAddressOf(host)};
    const auto answer = std::make_shared<Answer>();
    if (answer->fd < 0) return {};
    const auto deadline = LookupThreads::Clock::now() + bound_;
    threads_.run({deadline, [answer] { return answer->wanted.load(); },
                  [answer, lookUp = lookUp_, host] {
                      std::optional<IpAddress> found = lookUp(host);
                      return std::function<void()>(
                          [answer, found = std::move(found)] { answer->settle(found); });
                  }});
    for (;;) {
        const WaitResult waited = waiter.waitReadable(answer->fd, deadline);
        if (waited == WaitResult::Ready) {
            const std::lock_guard lock(answer->mutex);
            if (answer->done) return {answer->address};
            continue;
        }
        // The thread goes on until the system lets it go; what it finds then is dropped.
        answer->wanted = false;
        threads_.dropUnwanted();
        return {std::nullopt, waited == WaitResult::Cancelled};
    }
}

void SystemHostResolver::prepare() { threads_.prepare(); }

int SystemHostResolver::threads() const { return threads_.threads(); }

}  // namespace core

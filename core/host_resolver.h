// Host names to IP addresses through the system resolver.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/ip_address.h"
#include "core/lookup_threads.h"

namespace core {

class FdWaiter;

// How the wait for a host's address ended.
struct ResolvedHost {
    std::optional<IpAddress> address;  // nothing when the host did not resolve
    bool cancelled = false;            // the wait was ended before the answer came
};

class HostResolver {
  public:
    virtual ~HostResolver() = default;
    // The address to reach host at: an IPv6 literal (also in brackets, a link-local one with its
    // zone) is that address; anything else gives its first IPv4 address, and only a name that has
    // no IPv4 address at all its first IPv6 address. Waits with waiter, so that the caller's
    // window stays live; waiter.cancel() ends the wait at once, with cancelled set.
    virtual ResolvedHost firstAddress(const std::string& host, FdWaiter& waiter) = 0;
    // Gets ready for the next lookup ahead of need, so that starting it costs the caller no time.
    virtual void prepare() = 0;
};

// The address of host as firstAddress chooses it, from one getaddrinfo with AF_UNSPEC (the C
// library asks for both families at once, and sorts each family's addresses). Blocks for as
// long as the system takes; may be called from several threads at once.
std::optional<IpAddress> systemAddressOf(const std::string& host);

// The system resolver. An address typed as such is answered at once on the caller's thread; a
// name is looked up on a lookup thread while the caller waits, up to the bound. A lookup that
// is given up is left to end by itself, and its answer is dropped.
class SystemHostResolver final : public HostResolver {
  public:
    // Blocks until it has the address of a name (tests give one that hangs).
    using Lookup = std::function<std::optional<IpAddress>(const std::string& host)>;
    // One lookup at a time is wanted (a trace's); given-up ones that still hang hold at most
    // kMostThreads threads, and a lookup past them waits for a thread within its bound.
    static constexpr int kUseful = 1;
    static constexpr int kMostThreads = 4;
    // Above the C library's longest wait with its defaults (three servers, 5 s, twice: 24 s).
    static constexpr std::chrono::milliseconds kBound{30000};

    explicit SystemHostResolver(Lookup lookUp = systemAddressOf,
                                std::chrono::milliseconds bound = kBound);

    ResolvedHost firstAddress(const std::string& host, FdWaiter& waiter) override;
    // Starts the lookup thread.
    void prepare() override;
    // The lookup threads that exist now, hung ones included.
    int threads() const;

  private:
    Lookup lookUp_;
    std::chrono::milliseconds bound_;
    LookupThreads threads_;
};

}  // namespace core

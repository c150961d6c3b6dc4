// A test fixture that builds a chain of network namespaces (client, routers, target) with
// chain.sh for its lifetime.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testnet {

// "ost<pid>n<count>": unique per process and per call, so parallel test processes never share
// a namespace. Every namespace of the tests is this prefix and a role: c, t or r<k>.
std::string newNamespacePrefix();

// A crash or a CTest time-out skips the destructors; the names still tell whose namespaces
// they were. Removes those of processes that no longer run.
void removeStaleNamespaces();

struct ChainOptions {
    int routers = 4;
    int silentRouter = 0;       // 1..routers: that router sends no ICMP time exceeded
    int unreachableAt = 0;      // 1..routers: that router answers "unreachable" for the target
    int duplicateErrorsAt = 0;  // 1..routers: that router sends each ICMP error twice
    std::chrono::milliseconds targetDelay{0};  // everything the target sends is this late
    bool quietTarget = false;                  // the target ignores echo requests
    int lossyRouter = 0;       // 1..routers: that router drops half its time exceeded, at random
    bool lossyTarget = false;  // the target drops half the echo requests, at random
    int alternateAt = 0;       // 2..routers-1: a router beside that one, taken after detour()
    bool ipv6 = false;         // IPv6 alone, in 2001:db8::/32, and ICMPv6 for all of the above
    bool dropEcho = false;     // the target's firewall (nftables) drops echo requests
    int udpDroppedAt = 0;      // 1..routers: that router's firewall drops the UDP it would forward
    bool dnat = false;         // the last router forwards what comes to dnatAddress() to the target
};

class NetnsChain {
  public:
    // Empty when chains can be built here; otherwise one line saying why not, for GTEST_SKIP.
    static std::string unavailableReason();

    // Builds the chain; throws std::runtime_error with chain.sh's message when that fails.
    // First removes chains left by test processes that died before their destructor ran.
    explicit NetnsChain(const ChainOptions& options = {});
    NetnsChain(const NetnsChain&) = delete;
    NetnsChain& operator=(const NetnsChain&) = delete;
    // Removes every namespace of the chain, also when the test failed.
    ~NetnsChain();

    const std::string& clientNamespace() const { return client_; }
    const std::string& targetNamespace() const { return target_; }
    std::string routerNamespace(int k) const;  // k = 1..routers

    const std::string& clientAddress() const { return clientAddress_; }
    // [k - 1] is router k's address facing the client, the source of its ICMP errors.
    const std::vector<std::string>& routerAddresses() const { return routerAddresses_; }
    const std::string& targetAddress() const { return targetAddress_; }
    // The alternate router's address facing the client (with alternateAt), else empty.
    const std::string& alternateAddress() const { return alternateAddress_; }
    // Swaps the route towards the target, in the router before alternateAt, to go through the
    // alternate router; throws on failure.
    void detour() const;
    // With ChainOptions::dnat: the last router's address on the target's link that it forwards
    // to the target.
    const std::string& dnatAddress() const { return dnatAddress_; }
    // The number of hops from the client to the target: routers + 1.
    int hops() const { return static_cast<int>(routerAddresses_.size()) + 1; }

    // `ip netns exec <namespace>`, to put in front of a command that must run inside.
    std::vector<std::string> execPrefix(const std::string& ns) const;
    std::vector<std::string> clientExecPrefix() const { return execPrefix(client_); }
    // argv run inside ns; returns its exit status and its output when asked.
    int runIn(const std::string& ns, const std::vector<std::string>& argv,
              std::string* output = nullptr) const;
    // What traceroute -n -q 1 -N 1 (-6 for an IPv6 chain) with method (-I unless given, as
    // {"-U", "-p", "33434"}) reports from the client to destination (the target unless given),
    // one entry per hop: the address, or "*" for a hop that stayed silent. Nothing when
    // traceroute is not installed; output receives what it printed.
    std::optional<std::vector<std::string>> tracerouteHops(
        std::string* output = nullptr, const std::vector<std::string>& method = {"-I"},
        const std::string& destination = "") const;
    // Calls call on a thread of its own that has joined ns, so that the sockets it opens (a
    // listener of the test's own) are that namespace's.
    void callIn(const std::string& ns, const std::function<void()>& call) const;
    // Sets a sysctl of that namespace only (e.g. net.ipv4.ping_group_range); throws on failure.
    void setSysctl(const std::string& ns, const std::string& key, const std::string& value) const;
    // What programs run in ns (with execPrefix) read as /etc/hosts, or as /etc/resolv.conf;
    // removed with the chain.
    void setHosts(const std::string& ns, const std::string& text) const;
    void setResolvConf(const std::string& ns, const std::string& text) const;

    // Over IPv6, router 1's link-local address as the client reaches it.
    static constexpr const char* kFirstRouterLinkLocal = "fe80::2%east";

  private:
    void setEtcFile(const std::string& ns, const std::string& name, const std::string& text) const;

    std::string prefix_;
    bool ipv6_ = false;
    std::string client_;
    std::string target_;
    std::string clientAddress_;
    std::vector<std::string> routerAddresses_;
    std::string targetAddress_;
    std::string alternateAddress_;
    std::string dnatAddress_;
};

}  // namespace testnet

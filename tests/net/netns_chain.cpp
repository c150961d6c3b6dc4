// Building and removing the namespace chain around a test, through chain.sh.
#include "tests/net/netns_chain.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tests/net/netns.h"
#include "tests/net/process.h"

namespace testnet {
namespace {

// Passes the building, rerouting and removal of a chain to a bash script and reads the resulting
// addresses back from a temporary file. The name prefix ties it all together: the constructor
// picks it, the script receives it, and each namespace name is the prefix plus a role. That fixed
// form lets removeStaleNamespaces recognise the chains of dead processes and take them down before
// a new one is built. Commands for one namespace go through runIn, while callIn runs a function on
// a thread that has joined it.
std::vector<std::string> chainCommand(const std::string& verb, const std::string& prefix) {
    return {"bash", OSTRELLE_CHAIN_SCRIPT, verb, prefix};
}

}  // namespace

// The counter is atomic, so threads of one process get different numbers too. It is raised before
// use: the first prefix of process 4711 is ost4711n1.
std::string newNamespacePrefix() {
    static std::atomic<int> count{0};
    return "ost" + std::to_string(processId()) + "n" + std::to_string(++count);
}

void removeStaleNamespaces() {
    std::string list;
    // Without a list there is nothing to sweep. A caller that goes on to create a namespace
    // reports its own failure.
    if (runCommand({"ip", "netns", "list"}, &list) != 0) return;
    // A set, because the namespaces of one chain share a prefix: ost4711n1c, ost4711n1r1 and
    // ost4711n1t all become ost4711n1, which is taken down once.
    std::set<std::string> stale;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        // ip may print an id after the name, as in "name (id: 0)". Without a space, find gives
        // npos and the whole line is the name.
        const std::string name = line.substr(0, line.find(' '));
        // ost<pid>n<count> followed by c, t, a or r<k>
        const auto digits = [&name](std::size_t from) {
            // Returns the index just past the digits that start at from; a result equal to from
            // means there were none.
            std::size_t end = from;
            while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
            return end;
        };
        if (name.rfind("ost", 0) != 0) continue;
        // For ost4711n2r3, pidEnd is 7 (the n), countEnd is 9 and role is "r3". A name that
        // departs from this form is skipped, so namespaces with other kinds of names stay
        // untouched.
        const std::size_t pidEnd = digits(3);
        if (pidEnd == 3 || pidEnd >= name.size() || name[pidEnd] != 'n') continue;
        const std::size_t countEnd = digits(pidEnd + 1);
        if (countEnd == pidEnd + 1) continue;
        const std::string role = name.substr(countEnd);
        // The digits must reach the end of the name, so "r3" is a router and "r3x" is not.
        const bool router =
            role.size() > 1 && role[0] == 'r' && digits(countEnd + 1) == name.size();
        if (role != "c" && role != "t" && role != "a" && !router) continue;
        // A running process has a directory in /proc, which spares the namespaces of this process
        // and of tests running in parallel.
        if (!std::filesystem::exists("/proc/" + name.substr(3, pidEnd - 3)))
            stale.insert(name.substr(0, countEnd));
    }
    // Exit statuses are ignored, so one failed removal does not keep the others from being tried.
    for (const auto& prefix : stale) runCommand(chainCommand("down", prefix));
}

std::optional<std::vector<std::string>> NetnsChain::tracerouteHops(
    std::string* output, const std::vector<std::string>& method,
    const std::string& destination) const {
    std::string text;
    std::vector<std::string> argv{"traceroute"};
    argv.insert(argv.end(), method.begin(), method.end());
    argv.insert(argv.end(), {"-n", "-q", "1", "-N", "1", "-w", "1", "-m", "10"});
    if (ipv6_) argv.push_back("-6");
    argv.push_back(destination.empty() ? targetAddress_ : destination);
    const int status = runIn(client_, argv, &text);
    if (output) *output = text;
    if (status == -1) return std::nullopt;
    std::vector<std::string> hops;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // "traceroute to ..."
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number, address;
        // With one probe per hop (-q 1), the second word stands for the whole hop: the line " 3
        // *" gives "*".
        words >> number >> address;
        hops.push_back(address);
    }
    return hops;
}

std::string NetnsChain::unavailableReason() {
    if (!runningAsRoot()) return "needs root to create network namespaces";
    // Any non-zero status counts, including the -1 that runCommand returns when ip cannot be
    // started.
    if (runCommand({"ip", "netns", "list"}) != 0) return "the ip command (iproute2) is missing";
    return {};
}

// The class declares prefix_ before client_ and target_, so it is initialized before their names
// are built from it. Keep that order.
NetnsChain::NetnsChain(const ChainOptions& options)
    : prefix_(newNamespacePrefix()),
      ipv6_(options.ipv6),
      client_(prefix_ + "c"),
      target_(prefix_ + "t") {
    removeStaleNamespaces();
    // The prefix in the file name keeps parallel test processes from reading each other's
    // addresses.
    const std::string file = "/tmp/" + prefix_ + ".addresses";
    auto argv = chainCommand("up", prefix_);
    // An empty value marks an option that takes no argument, so only its name is added.
    const auto add = [&argv](const std::string& option, const std::string& value) {
        argv.push_back(option);
        if (!value.empty()) argv.push_back(value);
    };
    add("--routers", std::to_string(options.routers));
    add("--out", file);
    // Routers count from 1, so 0 means the option is off and nothing is passed for it here or
    // below.
    if (options.silentRouter) add("--silent", std::to_string(options.silentRouter));
    if (options.unreachableAt) add("--unreachable", std::to_string(options.unreachableAt));
    if (options.duplicateErrorsAt) add("--duplicate", std::to_string(options.duplicateErrorsAt));
    if (options.quietTarget) add("--quiet-target", "");
    if (options.lossyRouter) add("--lossy", std::to_string(options.lossyRouter));
    if (options.lossyTarget) add("--lossy-target", "");
    if (options.alternateAt) add("--alternate", std::to_string(options.alternateAt));
    if (options.ipv6) add("--ipv6", "");
    if (options.dropEcho) add("--drop-echo", "");
    if (options.udpDroppedAt) add("--drop-udp", std::to_string(options.udpDroppedAt));
    if (options.dnat) add("--dnat", "");
    if (options.targetDelay.count() > 0) {
        add("--delay", std::to_string(options.targetDelay.count()));
        add("--responder", OSTRELLE_LATE_ECHO);
    }
    std::string output;
    if (runCommand(argv, &output) != 0) {
        std::remove(file.c_str());
        throw std::runtime_error("chain.sh up failed: " + output);
    }
    std::ifstream in(file);
    std::string line;
    // Each line is a kind and an address, except that a router's has its number in between. That
    // number is read only to step over it: routerAddresses_ keeps the order of the file, so [k -
    // 1] is router k only if the file lists routers in ascending order. An address whose kind does
    // not appear stays empty.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, address;
        int k = 0;
        words >> kind;
        if (kind == "router") words >> k;
        words >> address;
        if (kind == "client") clientAddress_ = address;
        if (kind == "router") routerAddresses_.push_back(address);
        if (kind == "target") targetAddress_ = address;
        if (kind == "alternate") alternateAddress_ = address;
        if (kind == "dnat") dnatAddress_ = address;
    }
    std::remove(file.c_str());
}

NetnsChain::~NetnsChain() { runCommand(chainCommand("down", prefix_)); }

void NetnsChain::detour() const {
    std::string output;
    if (runCommand(chainCommand("detour", prefix_), &output) != 0)
        throw std::runtime_error("chain.sh detour failed: " + output);
}

std::string NetnsChain::routerNamespace(int k) const { return prefix_ + "r" + std::to_string(k); }

void NetnsChain::callIn(const std::string& ns, const std::function<void()>& call) const {
    callInNamespace(ns, call);
}

std::vector<std::string> NetnsChain::execPrefix(const std::string& ns) const {
    return {"ip", "netns", "exec", ns};
}

// ip netns exec also puts the files written by setEtcFile in place for argv. A function run by
// callIn does not see them, since its thread joins the network namespace alone.
int NetnsChain::runIn(const std::string& ns, const std::vector<std::string>& argv,
                      std::string* output) const {
    auto command = execPrefix(ns);
    command.insert(command.end(), argv.begin(), argv.end());
    return runCommand(command, output);
}

void NetnsChain::setHosts(const std::string& ns, const std::string& text) const {
    setEtcFile(ns, "hosts", text);
}

void NetnsChain::setResolvConf(const std::string& ns, const std::string& text) const {
    setEtcFile(ns, "resolv.conf", text);
}

// ip netns exec mounts /etc/netns/<ns>/<name> over /etc/<name> for what it runs.
void NetnsChain::setEtcFile(const std::string& ns, const std::string& name,
                            const std::string& text) const {
    const std::filesystem::path dir = std::filesystem::path("/etc/netns") / ns;
    // An existing directory is no error, so setHosts and setResolvConf can both write for the same
    // namespace.
    std::filesystem::create_directories(dir);
    // Opening truncates the file, so a second call replaces the text. The temporary stream closes
    // at the end of the statement, before a command can be started that reads the file.
    std::ofstream(dir / name) << text;
}

void NetnsChain::setSysctl(const std::string& ns, const std::string& key,
                           const std::string& value) const {
    std::string output;
    if (runIn(ns, {"sysctl", "-qw", key + "=" + value}, &output) != 0) {
        throw std::runtime_error("sysctl " + key + " in " + ns + " failed: " + output);
    }
}

}  // namespace testnet

// A real DNS server (dnsmasq) on a free loopback port for the tests, ended by its PID; dig's
// view of a server; and the loopback sockets and processes the test servers share.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/socket_address.h"

namespace test {

// The first of the paths that is an executable file, else empty.
inline std::string findProgram(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (::access(p.c_str(), X_OK) == 0) return p;
    return {};
}

inline std::string dnsmasqPath() {
    return findProgram({"/usr/sbin/dnsmasq", "/sbin/dnsmasq", "/usr/bin/dnsmasq"});
}
inline std::string digPath() { return findProgram({"/usr/bin/dig", "/bin/dig"}); }

// A socket of the type bound to the address and port (0: any free one), or -1.
inline int boundSocket(int type, const std::string& address, int port = 0) {
    const auto ip = core::parseIpAddress(address);
    const auto local =
        ip ? core::socketAddress(*ip, static_cast<std::uint16_t>(port)) : std::nullopt;
    if (!local) return -1;
    const int fd = ::socket(local->family(), type | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, local->get(), local->length) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The port a bound socket has.
inline int portOf(int fd) {
    core::SocketAddress a;
    a.length = sizeof a.storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_port);  // both families
}

// A port that is free for both UDP and TCP on the loopback address right now, or 0.
inline int freeLoopbackPort(const std::string& loopback = "127.0.0.1") {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int udp = boundSocket(SOCK_DGRAM, loopback);
        if (udp < 0) return 0;
        const int port = portOf(udp);
        const int tcp = boundSocket(SOCK_STREAM, loopback, port);
        ::close(udp);
        if (tcp >= 0) {
            ::close(tcp);
            return port;
        }
    }
    return 0;
}

// Empty when this machine's loopback carries IPv6; otherwise why not, for GTEST_SKIP.
inline std::string ipv6LoopbackMissing() {
    const int fd = boundSocket(SOCK_DGRAM, "::1");
    if (fd < 0) return "IPv6 is off on this machine's loopback (no ::1)";
    ::close(fd);
    return {};
}

inline bool tcpAccepts(int port, const std::string& address = "127.0.0.1") {
    const auto server =
        core::socketAddress(*core::parseIpAddress(address), static_cast<std::uint16_t>(port));
    const int s = ::socket(server->family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = ::connect(s, server->get(), server->length) == 0;
    ::close(s);
    return ok;
}

// Starts args with standard output and error on /dev/null; its PID.
inline pid_t spawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only what is safe between fork and exec; a server that cannot be quietened does
        // not start.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, STDOUT_FILENO) < 0 || ::dup2(quiet, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Ends a process the test started, by its PID, and reaps it.
inline void endProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// dnsmasq answering only from its command line, for names under "test".
class DnsServer {
  public:
    DnsServer() = default;
    DnsServer(const DnsServer&) = delete;
    DnsServer& operator=(const DnsServer&) = delete;
    ~DnsServer() { stop(); }

    // Starts the server with these record options; false when it would not come up.
    bool start(const std::vector<std::string>& records) {
        const std::string program = dnsmasqPath();
        if (program.empty()) return false;
        for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
            port_ = freeLoopbackPort();
            std::vector<std::string> args{program,
                                          "--keep-in-foreground",
                                          "--conf-file=/dev/null",
                                          "--port=" + std::to_string(port_),
                                          "--listen-address=127.0.0.1",
                                          "--bind-interfaces",
                                          "--no-resolv",
                                          "--no-hosts",
                                          "--pid-file=",
                                          "--log-facility=-",
                                          "--local=/test/"};
            args.insert(args.end(), records.begin(), records.end());
            pid_ = spawnQuiet(args);
            if (!awaitReady()) stop();
        }
        return pid_ > 0;
    }

    void stop() { endProcess(pid_); }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }

  private:
    bool awaitReady() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // it exited: the port was taken after all
                return false;
            }
            if (tcpAccepts(port_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

// Standard output of a command run through the shell.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A resolver configuration file of the test's own, removed with the object.
class ResolvConfFile {
  public:
    explicit ResolvConfFile(const std::string& content) {
        char name[] = "/tmp/ostrelle-resolv-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        path_ = name;
        std::ofstream(path_) << content;
    }
    ~ResolvConfFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    ResolvConfFile(const ResolvConfFile&) = delete;
    ResolvConfFile& operator=(const ResolvConfFile&) = delete;
    // Empty when the file could not be made.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

struct DigMx {
    int preference;
    std::string host;
    bool operator==(const DigMx&) const = default;
};

// The MX records of dig's answer section (+noall +answer), in the server's order, hosts
// without their final dot.
inline std::vector<DigMx> digMxRecords(const std::string& out) {
    std::vector<DigMx> records;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string owner, ttl, klass, type, host;
        int preference = 0;
        if (!(words >> owner >> ttl >> klass >> type) || type != "MX") continue;
        words >> preference >> host;
        if (!host.empty() && host.back() == '.') host.pop_back();
        records.push_back({preference, host});
    }
    return records;
}

// dig's records ranked the way the lookup ranks them: by preference, ties in answer order.
inline std::vector<DigMx> ranked(std::vector<DigMx> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const DigMx& a, const DigMx& b) { return a.preference < b.preference; });
    return records;
}

// The MX records dig lists for the domain, asking the server at that address and port.
inline std::vector<DigMx> digMx(int port, const std::string& domain,
                                const std::string& options = "",
                                const std::string& server = "127.0.0.1") {
    return digMxRecords(commandOutput(digPath() + " +noall +answer +tries=1 +time=3 " + options +
                                      " @" + server + " -p " + std::to_string(port) + " MX " +
                                      domain));
}

}  // namespace test

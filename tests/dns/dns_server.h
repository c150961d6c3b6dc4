// A real DNS server (dnsmasq) on a free loopback port for the tests, ended by its PID; and
// dig's view of the same server.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// A port that is free for both UDP and TCP on 127.0.0.1 right now.
inline int freeLoopbackPort() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len);
        const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
        const bool tcpFree = ::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(tcp);
        ::close(udp);
        if (tcpFree) return ntohs(a.sin_port);
    }
    return 0;
}

inline bool tcpAccepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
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
            pid_ = spawn(args);
            if (!awaitReady()) stop();
        }
        return pid_ > 0;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }

  private:
    static pid_t spawn(const std::vector<std::string>& args) {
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

// The MX records dig lists for the domain, in the server's order, host without its final dot.
inline std::vector<DigMx> digMx(int port, const std::string& domain,
                                const std::string& options = "") {
    const std::string out =
        commandOutput(digPath() + " +noall +answer +tries=1 +time=3 " + options +
                      " @127.0.0.1 -p " + std::to_string(port) + " MX " + domain);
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

}  // namespace test

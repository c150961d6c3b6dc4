// nsd, an authoritative DNS server, serving one zone of the test's own from a folder of the
// test's own, on the addresses given, here or inside a network namespace; ended by its PID.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dns/dns_server.h"

namespace test {

inline std::string nsdPath() { return findProgram({"/usr/sbin/nsd", "/usr/bin/nsd"}); }

class NsdServer {
  public:
    // The zone's origin (no final dot) and its records after the SOA and NS ones, in zone file
    // syntax with names relative to the origin.
    NsdServer(std::string origin, std::vector<std::string> records)
        : origin_(std::move(origin)), records_(std::move(records)) {}
    NsdServer(const NsdServer&) = delete;
    NsdServer& operator=(const NsdServer&) = delete;
    ~NsdServer() {
        stop();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Serves the zone on each address ("::1", "fe80::53%veth0") at the port; commandPrefix
    // runs it elsewhere ("ip netns exec NAME"). False when it did not come up within 5 s.
    bool start(const std::vector<std::string>& addresses, int port,
               const std::vector<std::string>& commandPrefix = {}) {
        if (nsdPath().empty() || !writeFiles(addresses, port)) return false;
        std::vector<std::string> args = commandPrefix;
        for (const std::string& a : {nsdPath(), std::string("-d"), std::string("-c"), conf()})
            args.push_back(a);
        pid_ = spawnQuiet(args);
        if (awaitStarted()) return true;
        stop();
        return false;
    }
    void stop() { endProcess(pid_); }

    // What nsd logged, to show when it would not start.
    std::string log() const {
        std::ifstream in(dir_ / "nsd.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string conf() const { return (dir_ / "nsd.conf").string(); }

    bool writeFiles(const std::vector<std::string>& addresses, int port) {
        if (dir_.empty()) {
            char dir[] = "/tmp/ostrelle-nsd-XXXXXX";
            if (::mkdtemp(dir) == nullptr) return false;
            dir_ = dir;
        }
        std::filesystem::remove(dir_ / "nsd.log");
        std::ofstream zone(dir_ / "zone");
        zone << "$ORIGIN " << origin_ << ".\n$TTL 3600\n"
             << "@ IN SOA ns hostmaster 1 3600 900 604800 300\n@ IN NS ns\nns IN AAAA ::1\n";
        for (const std::string& record : records_) zone << record << "\n";
        // Everything nsd keeps is in the folder; it stays the user that starts it.
        std::ofstream out(conf());
        out << "server:\n";
        for (const std::string& address : addresses) out << "    ip-address: " << address << "\n";
        out << "    port: " << port << "\n    username: \"\"\n    chroot: \"\"\n"
            << "    zonesdir: \"" << dir_.string() << "\"\n    database: \"\"\n"
            << "    pidfile: \"\"\n    xfrdfile: \"" << (dir_ / "xfrd.state").string() << "\"\n"
            << "    zonelistfile: \"" << (dir_ / "zone.list").string() << "\"\n"
            << "    logfile: \"" << (dir_ / "nsd.log").string() << "\"\n"
            << "    server-count: 1\n    verbosity: 1\n"
            << "remote-control:\n    control-enable: no\n"
            << "zone:\n    name: \"" << origin_ << "\"\n    zonefile: \"zone\"\n";
        return static_cast<bool>(out) && static_cast<bool>(zone);
    }

    // nsd logs "nsd started" once its sockets are bound and the zone is read.
    bool awaitStarted() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (log().find("nsd started") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string origin_;
    std::vector<std::string> records_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace test

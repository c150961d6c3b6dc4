// The connection state on Linux, from the kernel's routes and interfaces and the environment.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "connection/connected_state.h"

namespace connection {

using Environment = std::map<std::string, std::string>;

// The process's own environment as it is now.
Environment processEnvironment();

// Where the state is read from; tests give trees and an environment of their own.
struct KernelRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    std::function<Environment()> environment = processEnvironment;
    // Searched for pppd after the PATH of the environment, which often lacks them.
    std::vector<std::filesystem::path> programDirs = {"/usr/local/sbin", "/usr/sbin", "/sbin"};
};

// Connected when a default route (IPv4 or IPv6) exists. Modem when a default route in effect
// goes through a PPP or raw-IP link, LAN when through any other kind; proxy when the
// environment names one; RAS installed when pppd is; configured when an interface other than
// loopback is up with an address other than a link-local one; offline when none but loopback is
// up. Modem busy never.
class KernelConnectedState final : public ConnectedStateSource {
  public:
    explicit KernelConnectedState(KernelRoots roots = {}) : roots_(std::move(roots)) {}
    ConnectedState query() override;

  private:
    KernelRoots roots_;
};

}  // namespace connection

// The connection state on Linux, from the kernel's routes, links and addresses and the
// environment.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "connection/connected_state.h"
#include "connection/kernel_view.h"

namespace connection {

using Environment = std::map<std::string, std::string>;

// The process's own environment as it is now.
Environment processEnvironment();

// Where the state is read from; tests give a view and an environment of their own.
struct KernelSources {
    std::function<KernelView()> kernel = readKernelView;
    std::function<Environment()> environment = processEnvironment;
    // Searched for pppd after the PATH of the environment, which often lacks them.
    std::vector<std::filesystem::path> programDirs = {"/usr/local/sbin", "/usr/sbin", "/sbin"};
};

// The kernel's part as stateOfKernel() gives it; proxy when the environment names one; RAS
// installed when pppd is. Modem busy never. Each query reads every source once.
class KernelConnectedState final : public ConnectedStateSource {
  public:
    explicit KernelConnectedState(KernelSources sources = {}) : sources_(std::move(sources)) {}
    ConnectedState query() override;

  private:
    KernelSources sources_;
};

}  // namespace connection

// One namespace made and removed with the ip command.
#include "tests/net/netns.h"

#include <stdexcept>
#include <thread>

#include "tests/net/netns_chain.h"
#include "tests/net/process.h"

namespace testnet {

// Creates a named network namespace on construction and deletes it on destruction, both by running
// the ip command through runCommand. Setup steps go through ip(), which turns a failed command
// into an exception that carries its output. run() instead hands the exit status back, and
// awaitAnswer() calls it in a loop to ping until an address replies.
Netns::Netns() : name_(newNamespacePrefix() + "c") {
    removeStaleNamespaces();
    std::string output;
    if (runCommand({"ip", "netns", "add", name_}, &output) != 0)
        throw std::runtime_error("ip netns add " + name_ + " failed: " + output);
    ip({"link", "set", "lo", "up"});
}

// The exit status is dropped, because a destructor must not throw.
Netns::~Netns() { runCommand({"ip", "netns", "del", name_}); }

void Netns::ip(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"ip", "-n", name_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    if (runCommand(argv, &output) != 0) {
        std::string command;
        for (const auto& a : argv) command += a + " ";
        throw std::runtime_error(command + "failed: " + output);
    }
}

int Netns::run(const std::vector<std::string>& argv, std::string* output) const {
    std::vector<std::string> command{"ip", "netns", "exec", name_};
    command.insert(command.end(), argv.begin(), argv.end());
    return runCommand(command, output);
}

bool Netns::awaitAnswer(const std::string& address, std::chrono::seconds bound) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    // The clock is checked only after a ping, so even a bound of zero gets one try.
    do {
        if (run({"ping", "-n", "-q", "-c", "1", "-W", "1", address}) == 0) return true;
        // An unreachable address fails at once: no need to ask again at full speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace testnet

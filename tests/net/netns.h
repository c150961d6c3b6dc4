// A test fixture that holds one network namespace, with only loopback up, for its lifetime.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testnet {

class Netns {
  public:
    // Throws std::runtime_error with the ip command's message when that fails. First removes
    // namespaces left by test processes that died before their destructor ran.
    Netns();
    Netns(const Netns&) = delete;
    Netns& operator=(const Netns&) = delete;
    // Removes the namespace and every interface in it, also when the test failed.
    ~Netns();

    const std::string& name() const { return name_; }
    // `ip -n <name> args...`; throws with its output when it fails.
    void ip(const std::vector<std::string>& args) const;
    // argv run inside the namespace, with a /sys of its own; returns its exit status and its
    // output when asked.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
    // Pings address from inside until it answers, for at most bound. Addresses added with
    // nodad are listed at once, but the kernel routes to them and answers neighbour
    // solicitations for them only once its own deferred work has run, which on a loaded machine
    // can take seconds. False when it never answered.
    bool awaitAnswer(const std::string& address, std::chrono::seconds bound) const;
    // Calls call on a thread of its own that has joined the namespace, so that the sockets it
    // opens are the namespace's; throws std::runtime_error when the thread cannot join it, and
    // what call throws.
    void callInside(const std::function<void()>& call) const;

  private:
    std::string name_;
};

// Calls call on a thread of its own that has joined the named network namespace; throws
// std::runtime_error when the thread cannot join it, and what call throws.
void callInNamespace(const std::string& name, const std::function<void()>& call);

}  // namespace testnet

// A call made from inside a namespace, on a thread that joins it with setns().
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <thread>

#include "tests/net/netns.h"

namespace testnet {

void Netns::callInside(const std::function<void()>& call) const { callInNamespace(name_, call); }

void callInNamespace(const std::string& name, const std::function<void()>& call) {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            // A network namespace is a thread's own: the process's other threads stay home.
            const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            const bool joined = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0) ::close(fd);
            if (!joined) throw std::runtime_error("cannot join the namespace " + name);
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace testnet

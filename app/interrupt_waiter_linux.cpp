// A self-pipe for the signals, written by their handler, read by every wait.
#include "app/interrupt_waiter_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace app {

namespace {

int signalPipe[2] = {-1, -1};

void signalled(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGINT, SIGTERM};

}  // namespace

InterruptWaiter::InterruptWaiter() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = signalled;
    // Once: a second Ctrl+C ends a program that no longer stops as asked.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

InterruptWaiter::~InterruptWaiter() {
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

core::WaitResult InterruptWaiter::waitReadable(int fd, core::Clock::time_point deadline) {
    cancelled_ = false;
    for (;;) {
        if (cancelled_ || interrupted_) return core::WaitResult::Cancelled;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - core::Clock::now());
        if (left.count() <= 0) return core::WaitResult::TimedOut;
        pollfd polled[2] = {{signalPipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
        const int n = ::poll(polled, 2, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        // The signal first: a helper in the same terminal may have died of it meanwhile.
        if (n > 0 && polled[0].revents) {
            interrupted_ = true;
            if (onInterrupt_) onInterrupt_();
            return core::WaitResult::Cancelled;
        }
        if (n != 0) return core::WaitResult::Ready;  // an error is for the read to report
    }
}

// poll() passes over a negative descriptor, so this waits for the time or a signal alone.
core::WaitResult InterruptWaiter::pauseUntil(core::Clock::time_point until) {
    return waitReadable(-1, until);
}

}  // namespace app

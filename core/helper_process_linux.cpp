// posix_spawn with CLOEXEC descriptors: a socket on the helper's input, which sends without
// SIGPIPE, and a pipe on its output.
#include "core/helper_process_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace core {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// True once the child has been reaped, here or (for lack of a child) elsewhere.
bool reaped(int pid, int flags) {
    for (;;) {
        int status = 0;
        const int r = ::waitpid(pid, &status, flags);
        if (r == pid) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true;  // ECHILD: nothing left of it to wait for
    }
}

}  // namespace

HelperProcess::~HelperProcess() { end(std::chrono::milliseconds(100)); }

bool HelperProcess::start(const std::vector<std::string>& argv, std::string& why,
                          ErrorOutput errors, Group group) {
    end(std::chrono::milliseconds(0));
    if (argv.empty()) {
        why = "no program given";
        return false;
    }
    int inSocket[2];  // a socket pair, so that writing to a helper that died raises no SIGPIPE
    int outPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inSocket) != 0) {
        why = argv[0] + ": " + std::strerror(errno);
        return false;
    }
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        why = argv[0] + ": " + std::strerror(errno);
        ::close(inSocket[0]);
        ::close(inSocket[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inSocket[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    if (errors == ErrorOutput::Discard)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Descriptors a library opened without CLOEXEC must not reach the helper either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // The helper starts with a clean signal state whatever the program has blocked or ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (group == Group::Own) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(inSocket[0]);
    ::close(outPipe[1]);
    if (rc != 0) {
        ::close(inSocket[1]);
        ::close(outPipe[0]);
        why = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    ::fcntl(outPipe[0], F_SETFL, ::fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    in_ = inSocket[1];
    out_ = outPipe[0];
    return true;
}

bool HelperProcess::writeLine(std::string_view line) {
    if (in_ < 0 || line.find('\n') != std::string_view::npos) return false;
    // The line and its end go out in one call without a copy; a helper that died makes the
    // send fail, where a write to a pipe would raise SIGPIPE and end the whole program.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    while (message.msg_iovlen > 0) {
        const ssize_t n = ::sendmsg(in_, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        auto sent = static_cast<std::size_t>(n);
        while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
            sent -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + sent;
            message.msg_iov->iov_len -= sent;
        }
    }
    return true;
}

long HelperProcess::readSome(char* buffer, std::size_t size) {
    if (out_ < 0) return kFailed;
    for (;;) {
        const ssize_t n = ::read(out_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
    }
}

void HelperProcess::closeInput() { closeFd(in_); }

void HelperProcess::end(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    closeFd(in_);
    const auto until = Clock::now() + grace;
    bool gone = reaped(pid_, WNOHANG);
    // Its output closes as it exits: wait for that first, then for the exit itself.
    bool outputClosed = out_ < 0;
    // Its exit is then awaited on a descriptor of the process, which wakes the wait as it exits
    // rather than at the next millisecond (the command line's trace ends with this wait).
    int exited = -1;
    while (!gone && Clock::now() < until) {
        if (outputClosed) {
            // The system call itself: Debian 12's C library declares its wrapper for C alone.
            if (exited < 0) exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            pollfd process{exited, POLLIN, 0};
            ::poll(&process, exited < 0 ? 0 : 1, exited < 0 ? 1 : static_cast<int>(left.count()));
        } else {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            pollfd output{out_, POLLIN, 0};
            if (::poll(&output, 1, static_cast<int>(std::max<long>(left.count(), 1))) > 0) {
                char discard[512];
                outputClosed = readSome(discard, sizeof discard) == 0 ||
                               (output.revents & (POLLHUP | POLLERR)) != 0;
            }
        }
        gone = reaped(pid_, WNOHANG);
    }
    closeFd(exited);
    // Not yet reaped, so the PID is still ours and cannot name another process.
    if (!gone) {
        ::kill(pid_, SIGKILL);
        reaped(pid_, 0);
    }
    closeFd(out_);
    pid_ = -1;
}

}  // namespace core

// Starting, talking to and reaping test processes with posix_spawn and pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/net/process.h"

// Starts child processes with posix_spawn, either to run to their end (runCommand) or to exchange
// lines with the test (LineProcess). Both go through spawn, which finds the program and wires up
// the standard streams. Pipes are opened close-on-exec and the parent closes its copies of the
// child's ends, because end of file arrives only when no write end is left open. In LineProcess,
// pending_ holds output read but not yet returned, and status_ records that the child has been
// reaped, after which its PID must not be used again.
extern char** environ;

namespace testnet {
namespace {

// Tests run from CTest, whose PATH may lack the admin directories where ip and tc live.
std::string findProgram(const std::string& name) {
    // A name with a slash is already a path and is not searched for.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    // The fixed directories come last, so a program found through PATH wins.
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        // The last entry has no colon after it: find gives npos, which min cuts to the length, and
        // the next value of at then ends the loop.
        const auto end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        // end > at skips empty entries, such as the one before the first colon when PATH is unset.
        if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return name;
}

// Spawns argv with the given descriptors (-1: inherit) as its standard streams.
int spawn(const std::vector<std::string>& argv, int in, int out, int err) {
    std::vector<char*> args;
    // The pointers refer to argv's own strings, so argv must stay unchanged until posix_spawn
    // returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so the child keeps its standard
    // streams while the original descriptors close.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid = -1;
    const std::string program = findProgram(argv.at(0));
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Decodes waitpid's raw status: a child that exits with 3 gives 3, one killed by a signal gives
// -1.
int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string readAvailable(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // On a blocking pipe this is end of file, once all writers have closed; on the
            // non-blocking error_ pipe it is also reached when nothing is waiting.
            return text;
        }
    }
}

}  // namespace

bool runningAsRoot() { return geteuid() == 0; }

int processId() { return getpid(); }

int runCommand(const std::vector<std::string>& argv, std::string* output) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Both output streams share one pipe, so their text is collected in the order it was written.
    const int pid = spawn(argv, devNull, pipeFds[1], pipeFds[1]);
    // Must come before the read: while the parent holds this write end, readAvailable would never
    // see end of file.
    close(pipeFds[1]);
    if (devNull >= 0) close(devNull);
    // Read before waiting, so a talkative child never blocks on a full pipe.
    const std::string text = pid > 0 ? readAvailable(pipeFds[0]) : std::string();
    close(pipeFds[0]);
    if (output) *output = text;
    if (pid <= 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped and status
    // would still be 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return exitStatus(status);
}

int runCommand(const std::vector<std::string>& argv, std::string* output, std::string* errors) {
    // Standard error goes to a file, so that neither stream can block the child while the other
    // is read.
    std::FILE* errorFile = std::tmpfile();
    if (!errorFile) return -1;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::fclose(errorFile);
        return -1;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int pid = spawn(argv, devNull, pipeFds[1], fileno(errorFile));
    close(pipeFds[1]);
    if (devNull >= 0) close(devNull);
    const std::string text = pid > 0 ? readAvailable(pipeFds[0]) : std::string();
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (output) *output = text;
    if (errors) {
        // The child wrote through a duplicate of this descriptor, which shares its file offset, so
        // the offset must go back to the start before reading.
        lseek(fileno(errorFile), 0, SEEK_SET);
        *errors = readAvailable(fileno(errorFile));
    }
    std::fclose(errorFile);
    return pid > 0 ? exitStatus(status) : -1;
}

LineProcess::LineProcess(const std::vector<std::string>& argv) {
    // A child that died must not take the test process with it on the next write.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = spawn(argv, in[0], out[1], err[1]);
    // With the child's ends closed here, readLine sees end of file when the child exits, and
    // writeLine fails instead of filling a pipe nobody reads.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];
    // Lets errorOutput return at once with what is there, rather than wait for the child to exit.
    fcntl(error_, F_SETFL, O_NONBLOCK);
    if (pid_ <= 0) throw std::runtime_error("cannot start " + argv.at(0));
}

LineProcess::~LineProcess() {
    // Once status_ is set the child is reaped and its PID may belong to another process, so it is
    // not signalled. SIGKILL also ends a child that pause() has stopped.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {input_, output_, error_}) {
        if (fd >= 0) close(fd);
    }
}

bool LineProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    // write may accept only part of the text, so the rest is sent from done onwards.
    while (done < text.size()) {
        const ssize_t wrote = write(input_, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::optional<std::string> LineProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text is searched first: when one read brought three lines, the next two calls
        // return without touching the pipe.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast cuts towards zero, so a timeout of 0 can still get one poll that returns at
        // once.
        if (left.count() < 0) return std::nullopt;
        pollfd watch{output_, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        // At end of file, text without a final line break stays in pending_ and is not returned.
        if (got <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string LineProcess::errorOutput() { return readAvailable(error_); }

void LineProcess::closeInput() {
    if (input_ >= 0) close(input_);
    // Keeps the destructor from closing the descriptor a second time.
    input_ = -1;
}

void LineProcess::pause() { kill(pid_, SIGSTOP); }

void LineProcess::resume() { kill(pid_, SIGCONT); }

std::optional<int> LineProcess::waitExit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (status_) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. A child stopped by pause() counts as running
        // too, since WUNTRACED is not given.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = exitStatus(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace testnet

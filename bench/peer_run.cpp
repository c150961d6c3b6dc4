// Times a peer such as traceroute as a whole process, from just before it is started until it
// has been waited for, with nothing else in that span; run it inside the network namespace the
// peer is to work in, so that no wrapper's start is counted.
//   peer_run [--capture IFACE] PROGRAM [ARG...]
// The peer's output is its own; on standard error follow "wall_ms: ...", "cpu_ms: ..." (the
// peer's user and system time) and, with --capture, the stages of its probes on IFACE's wire
// ("first_probe_ms: ..." from the start, "answer_gap_ms: ..." from an answer to the next probe).
// Exits with the peer's status.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/wire_capture.h"

extern char** environ;

int main(int argc, char* argv[]) {
    int arg = 1;
    const char* interface = nullptr;
    if (argc > 3 && std::strcmp(argv[1], "--capture") == 0) {
        interface = argv[2];
        arg = 3;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: peer_run [--capture IFACE] PROGRAM [ARG...]\n");
        return 2;
    }
    bench::WireCapture capture;
    std::string why;
    if (interface && !capture.open(interface, why)) {
        std::fprintf(stderr, "peer_run: %s\n", why.c_str());
        return 2;
    }
    const double start = bench::wallClockMs();
    pid_t pid = 0;
    if (const int failed = ::posix_spawnp(&pid, argv[arg], nullptr, nullptr, argv + arg, environ)) {
        std::fprintf(stderr, "peer_run: %s: %s\n", argv[arg], std::strerror(failed));
        return 2;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double end = bench::wallClockMs();
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    std::fprintf(stderr, "wall_ms: %.3f\ncpu_ms: %.3f\n", end - start,
                 ms(usage.ru_utime) + ms(usage.ru_stime));
    if (interface) bench::printStages(bench::stagesOf(capture.take(), start));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

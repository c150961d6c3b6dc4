// Times a peer such as traceroute as a whole process, from just before it is started until it
// has been waited for, with nothing else in that span; run it inside the network namespace the
// peer is to work in, so that no wrapper's start is counted.
//   peer_run [--capture IFACE [--rounds-every MS]] PROGRAM [ARG...]
// The peer's output is its own; on standard error follow "wall_ms: ...", "cpu_ms: ..." (the
// peer's user and system time, its children's included) and, with --capture, the stages of its
// probes on IFACE's wire ("first_probe_ms: ..." from the start, "answer_gap_ms: ..." from an
// answer to the next probe); with --rounds-every, the times from each of its probes to the next
// of the same TTL, meant to be MS ("interval_mean_ms: ..." and the others of
// bench::printIntervals).
// Exits with the peer's status.
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench/wire_capture.h"

extern char** environ;

int main(int argc, char* argv[]) {
    int arg = 1;
    const char* interface = nullptr;
    double roundsEvery = 0;
    if (argc > 3 && std::strcmp(argv[1], "--capture") == 0) {
        interface = argv[2];
        arg = 3;
        if (argc > 5 && std::strcmp(argv[3], "--rounds-every") == 0) {
            roundsEvery = std::atof(argv[4]);
            arg = 5;
        }
    }
    if (arg >= argc) {
        std::fprintf(stderr,
                     "usage: peer_run [--capture IFACE [--rounds-every MS]] PROGRAM [ARG...]\n");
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
    std::vector<bench::WirePacket> packets;
    // With a capture, what it holds is taken now and then while the peer runs, so that none is
    // dropped from a full buffer. The wait ends as the peer does (its pidfd becomes readable):
    // a wait that only looked again after a quiet 100 ms added up to that to the peer's time.
    const int exited = interface ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    for (;;) {
        const pid_t done = ::wait4(pid, &status, interface ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (interface) {
            pollfd watch[] = {{capture.fd(), POLLIN, 0}, {exited, POLLIN, 0}};
            // Without a pidfd (a kernel before 5.3), looking every millisecond.
            ::poll(watch, exited >= 0 ? 2 : 1, exited >= 0 ? 100 : 1);
            std::ranges::copy(capture.take(), std::back_inserter(packets));
        }
    }
    if (exited >= 0) ::close(exited);
    const double end = bench::wallClockMs();
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    std::fprintf(stderr, "wall_ms: %.3f\ncpu_ms: %.3f\n", end - start,
                 ms(usage.ru_utime) + ms(usage.ru_stime));
    if (interface) {
        std::ranges::copy(capture.take(), std::back_inserter(packets));
        bench::printStages(bench::stagesOf(packets, start));
        if (roundsEvery > 0) bench::printIntervals(bench::probeIntervals(packets), roundsEvery);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

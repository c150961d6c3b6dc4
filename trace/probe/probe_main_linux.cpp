// ostrelle-probe: opens an ICMP socket of each family, gives up its privileges and answers probe
// requests.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "trace/probe/icmp_socket.h"
#include "trace/probe/privileges.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe/token_bucket.h"

namespace {

// The client waits on each line, so none may sit in a buffer.
void writeLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

using Clock = std::chrono::steady_clock;

// How long the helper stays awake for the next request after an answer. The client sends it
// within some 10 to 250 us of reading the answer, and a sleeping helper is woken only some 30 to
// 100 us after it came, so the bound holds every such turn. It pays only where the answers come
// that soon too: after a slower one (a WAN hop, a silent one), a wake-up is lost in the round
// trip, while staying awake would cost the client's whole turn in CPU time, mostly with the
// caches gone cold meanwhile.
constexpr std::chrono::microseconds kRequestSpin{300};

// Reads standard input; until spinUntil it looks without sleeping, so that a request sent then
// is read at once.
long readInput(char* buffer, std::size_t size, Clock::time_point spinUntil) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) == 0 && Clock::now() < spinUntil) {
    }
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto choice = probe::parseArguments(args);
    if (!choice) {
        writeLine(probe::errorLine(probe::kUsage));
        return 1;
    }
    // Both families open before the privileges go, so that a helper started ahead of the trace
    // serves either: the second socket costs its start some 5 us and 64 KiB, where opening it at
    // the first IPv6 request would keep the capability until then and cost that probe the same.
    probe::IcmpSocket v4(core::IpFamily::V4);
    probe::IcmpSocket v6(core::IpFamily::V6);
    std::string why;
    if (!v4.open(*choice, why)) {
        writeLine(probe::errorLine(why));
        return 1;
    }
    // A kernel without IPv6 still traces IPv4; each IPv6 request is then told why not.
    std::string whyNotV6;
    v6.open(*choice, whyNotV6);
    if (!probe::dropPrivileges(why)) {
        writeLine(probe::errorLine(why));
        return 1;
    }
    writeLine(probe::readyLine(v4.isPingSocket()));

    probe::TokenBucket pace(probe::kProbeBurst, probe::kProbeInterval);
    Clock::time_point answered;
    probe::RequestReader requests([&answered](char* buffer, std::size_t size) {
        return readInput(buffer, size, answered + kRequestSpin);
    });
    std::string line;
    for (;;) {
        const probe::LineRead read = requests.next(line);
        if (read == probe::LineRead::End) break;
        if (read == probe::LineRead::TooLong) {
            writeLine(probe::errorLine("request too long"));
            continue;
        }
        const auto parsed = probe::parseRequest(line);
        if (!parsed.request) {
            writeLine(probe::errorLine(parsed.error));
            continue;
        }
        if (const auto refused = probe::refusedDestination(parsed.request->destination)) {
            writeLine(probe::unsentLine(*refused));
            continue;
        }
        probe::IcmpSocket& socket =
            parsed.request->destination.family == core::IpFamily::V4 ? v4 : v6;
        if (!socket.isOpen()) {
            writeLine(probe::unsentLine(whyNotV6));
            continue;
        }
        std::this_thread::sleep_for(pace.take(probe::TokenBucket::Clock::now()));
        const auto outcome = socket.probe(*parsed.request);
        writeLine(outcome.sendError ? probe::unsentLine(std::strerror(outcome.sendError))
                                    : probe::replyLine(outcome.answer, outcome.roundTrip));
        answered = outcome.answer && outcome.roundTrip <= kRequestSpin ? Clock::now()
                                                                       : Clock::time_point{};
    }
    return 0;
}

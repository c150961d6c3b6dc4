// ostrelle-probe: opens the sockets of its probe method for each family, gives up its privileges
// and answers probe requests: each probe request in turn, send requests as their answers come.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "trace/probe/flights.h"
#include "trace/probe/icmp_socket.h"
#include "trace/probe/privileges.h"
#include "trace/probe/probe_protocol.h"
#include "trace/probe/tcp_socket.h"
#include "trace/probe/token_bucket.h"
#include "trace/probe/udp_socket.h"

namespace {

using probe::Clock;

// The client waits on each line, so none may sit in a buffer.
void writeLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// How long the helper stays awake for the next request after answering a probe request. The
// client sends it within some 10 to 250 us of reading the answer, and a sleeping helper is woken
// only some 30 to 100 us after it came, so the bound holds every such turn. It pays only where
// the answers come that soon too: after a slower one (a WAN hop, a silent one), a wake-up is
// lost in the round trip, while staying awake would cost the client's whole turn in CPU time,
// mostly with the caches gone cold meanwhile.
constexpr std::chrono::microseconds kRequestSpin{300};

// Reads what standard input holds now; kNothingYet when a read would wait.
long readInput(char* buffer, std::size_t size) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) == 0) return probe::RequestReader::kNothingYet;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The helper's two sockets, the probes in flight on them, and the answers it writes.
class Helper {
  public:
    Helper(probe::ProbeMethod method, probe::ProbeSocket& v4, probe::ProbeSocket& v6,
           std::string whyNotV6)
        : method_(method), v4_(v4), v6_(v6), whyNotV6_(std::move(whyNotV6)) {}

    // Until its input ends and every probe sent has had its answer.
    void run();

  private:
    // soon: the answer came within kRequestSpin, so the next may too.
    void answer(const std::optional<std::uint64_t>& tag, const std::string& line,
                bool soon = false);
    void handle(const std::string& line);
    void readAnswers(probe::ProbeSocket& socket);
    void expire();
    // Waits for input, answers or the next deadline, awake until spinUntil.
    void wait();

    probe::ProbeMethod method_;
    probe::ProbeSocket& v4_;
    probe::ProbeSocket& v6_;
    std::string whyNotV6_;
    probe::Flights flights_;
    probe::TokenBucket pace_{probe::kProbeBurst, probe::kProbeInterval};
    probe::RequestReader requests_{readInput};
    bool inputEnded_ = false;
    bool inputReady_ = true;  // a request may be waiting: read before waiting again
    Clock::time_point spinUntil_;
    std::vector<probe::ReceivedAnswer> received_;
};

void Helper::answer(const std::optional<std::uint64_t>& tag, const std::string& line, bool soon) {
    if (tag) return writeLine(probe::taggedLine(*tag, line));
    writeLine(line);
    // The client's next probe request follows within microseconds.
    spinUntil_ = soon ? Clock::now() + kRequestSpin : Clock::time_point{};
}

void Helper::handle(const std::string& line) {
    const auto parsed = probe::parseRequest(line);
    if (!parsed.request) return answer(parsed.tag, probe::errorLine(parsed.error));
    probe::ProbeRequest request = *parsed.request;
    // Its sockets opened, the helper can send its method alone.
    if (request.method != method_) {
        return answer(parsed.tag, probe::errorLine("this helper sends " +
                                                   std::string(probe::methodWord(method_)) +
                                                   " probes (--method)"));
    }
    if (!request.port) request.port = probe::defaultPort(method_);
    if (const auto refused = probe::refusedDestination(request.destination))
        return answer(parsed.tag, probe::unsentLine(*refused));
    probe::ProbeSocket& socket = request.destination.family == core::IpFamily::V4 ? v4_ : v6_;
    if (!socket.isOpen()) return answer(parsed.tag, probe::unsentLine(whyNotV6_));
    if (flights_.size() >= probe::kMaxInFlight)
        return answer(parsed.tag, probe::errorLine("too many probes in flight"));
    std::this_thread::sleep_for(pace_.take(probe::TokenBucket::Clock::now()));
    const probe::SentProbe sent = socket.send(request);
    if (sent.error) return answer(parsed.tag, probe::unsentLine(std::strerror(sent.error)));
    flights_.add({parsed.tag, request.destination, sent.sequence, sent.at,
                  sent.at.steady + request.timeout, request.port});
}

void Helper::readAnswers(probe::ProbeSocket& socket) {
    received_.clear();
    socket.receive(flights_.all(), received_);
    for (const probe::ReceivedAnswer& r : received_) {
        // A second answer to the same probe finds it gone.
        const auto flight =
            flights_.take(&socket == &v6_ ? core::IpFamily::V6 : core::IpFamily::V4, r.sequence);
        if (!flight) continue;
        const auto roundTrip = probe::roundTrip(flight->sent, r.at);
        // An answer that came after the deadline is too late, however soon it is read: a helper
        // that the machine's load kept from running past the deadline would take it otherwise.
        const bool late = flight->sent.steady + roundTrip > flight->deadline;
        answer(flight->tag,
               probe::replyLine(late ? std::nullopt : std::optional(r.answer), roundTrip),
               !late && roundTrip <= kRequestSpin);
    }
}

void Helper::expire() {
    for (const probe::Flight& flight : flights_.expire(Clock::now()))
        answer(flight.tag, probe::replyLine(std::nullopt, {}));
}

void Helper::wait() {
    // While a probe request waits for its answer, the next request waits too, as it always has.
    const bool readInput = !inputEnded_ && !flights_.untaggedOut();
    // Lines read along with an earlier one wait in the reader, not on the descriptor.
    if (readInput && requests_.buffered()) {
        inputReady_ = true;
        return;
    }
    // Standard input, and up to two descriptors of each family's socket.
    pollfd watch[5];
    nfds_t count = 0;
    if (readInput) watch[count++] = {STDIN_FILENO, POLLIN, 0};
    for (const probe::ProbeSocket* s : {&v4_, &v6_}) {
        if (!s->isOpen()) continue;
        for (const int fd : s->fds()) watch[count++] = {fd, POLLIN, 0};
    }
    for (;;) {
        const auto now = Clock::now();
        const auto deadline = flights_.nextDeadline();
        int timeout = -1;
        if (now < spinUntil_ || deadline <= now) {
            timeout = 0;
        } else if (deadline != Clock::time_point::max()) {
            // Rounded up, so the deadline has come when poll returns.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            timeout = static_cast<int>(std::min<long long>(ms.count(), 600000));
        }
        const int ready = ::poll(watch, count, timeout);
        if (ready < 0 && errno != EINTR) return;
        // Awake, it looks again at once until something comes or the time is up.
        if (ready != 0 || deadline <= Clock::now() || Clock::now() >= spinUntil_) break;
    }
    inputReady_ = readInput && (watch[0].revents & (POLLIN | POLLHUP | POLLERR));
}

void Helper::run() {
    std::string line;
    for (;;) {
        // Requests first: what is read now is sent at once.
        while (inputReady_ && !inputEnded_ && !flights_.untaggedOut()) {
            const probe::LineRead read = requests_.next(line);
            if (read == probe::LineRead::Waiting) break;
            if (read == probe::LineRead::End) {
                inputEnded_ = true;
            } else if (read == probe::LineRead::TooLong) {
                writeLine(probe::errorLine("request too long"));
            } else {
                handle(line);
            }
        }
        if (v4_.isOpen()) readAnswers(v4_);
        if (v6_.isOpen()) readAnswers(v6_);
        expire();
        if (inputEnded_ && flights_.empty()) return;
        wait();
    }
}

std::unique_ptr<probe::ProbeSocket> makeSocket(probe::ProbeMethod method, core::IpFamily family) {
    switch (method) {
        case probe::ProbeMethod::Udp:
            return std::make_unique<probe::UdpSocket>(family);
        case probe::ProbeMethod::Tcp:
            return std::make_unique<probe::TcpSocket>(family);
        case probe::ProbeMethod::Icmp:
            break;
    }
    return std::make_unique<probe::IcmpSocket>(family);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto arguments = probe::parseArguments(args);
    if (!arguments) {
        writeLine(probe::errorLine(probe::kUsage));
        return 1;
    }
    // Both families open before the privileges go, so that a helper started ahead of the trace
    // serves either: the second socket costs its start some 5 us and 64 KiB, where opening it at
    // the first IPv6 request would keep the capability until then and cost that probe the same.
    const auto v4 = makeSocket(arguments->method, core::IpFamily::V4);
    const auto v6 = makeSocket(arguments->method, core::IpFamily::V6);
    std::string why;
    if (!v4->open(arguments->socket, why)) {
        writeLine(probe::errorLine(why));
        return 1;
    }
    // A kernel without IPv6 still traces IPv4; each IPv6 request is then told why not.
    std::string whyNotV6;
    v6->open(arguments->socket, whyNotV6);
    if (!probe::dropPrivileges(why)) {
        writeLine(probe::errorLine(why));
        return 1;
    }
    writeLine(probe::readyLine(v4->kind()));
    Helper(arguments->method, *v4, *v6, whyNotV6).run();
    return 0;
}

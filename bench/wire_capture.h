// A trace's ICMP as it crossed one network link: each echo request sent and each answer
// received, with the time the kernel saw it there, and the stages of a trace read from them.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Milliseconds on the clock the kernel stamps captured packets with (CLOCK_REALTIME).
double wallClockMs();

struct WirePacket {
    double ms;    // wallClockMs() when it crossed the link
    bool sent;    // an echo request going out; else an ICMP answer coming in
    int ttl = 0;  // a request's TTL (hop limit)
};

// Captures ICMP and ICMPv6 echo requests going out of an interface and the answers coming in
// (neighbour discovery and other link chatter left out), kept by the kernel until take().
// Needs root (a packet socket) in the interface's network namespace.
class WireCapture {
  public:
    WireCapture() = default;
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    bool open(const std::string& interface, std::string& why);
    // Everything captured since open() or the last take(), in order. A long run takes what has
    // come now and then, before the socket's buffer is full.
    std::vector<WirePacket> take();
    // Readable when packets wait to be taken.
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

struct WireStages {
    double firstProbe = -1;  // from the start to the first request, ms; -1: none was sent
    double answerGap = -1;   // median from an answer to the request after it, ms; -1: none
    double lastAnswer = -1;  // when the last answer came, on wallClockMs(); -1: none came
    int probes = 0;
    int answers = 0;
};

// The stages of one trace that started at startMs (on wallClockMs()).
WireStages stagesOf(const std::vector<WirePacket>& packets, double startMs);

// "name: value" lines of the stages, for a runner's standard error.
void printStages(const WireStages& stages);

// The times from each request to the next of the same TTL: how often each router is probed, be
// a round's probes sent in a burst or spread over the interval.
std::vector<double> probeIntervals(const std::vector<WirePacket>& packets);

// "interval_mean_ms", "interval_min_ms", "interval_max_ms" and "interval_within_5pct" (the share
// of them within 5 % of intervalMs) lines, for a runner's standard error; nothing when empty.
void printIntervals(const std::vector<double>& intervals, double intervalMs);

}  // namespace bench

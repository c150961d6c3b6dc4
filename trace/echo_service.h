// The ICMP echo service as the route trace relies on it: open, one probe at a time, close.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace trace {

// What kind of ICMP answer came back; only the trace's unreachable rule looks at it.
enum class AnswerKind { EchoReply, TimeExceeded, Unreachable, Other };

struct EchoReply {
    std::uint32_t address = 0;       // the node that answered, network byte order
    std::int32_t roundTripTime = 0;  // milliseconds
    AnswerKind kind = AnswerKind::Other;
};

struct EchoResult {
    int replies = 0;  // 1 when an answer to this probe came back, else 0
    EchoReply reply;
    bool cancelled = false;  // the wait was abandoned through cancel()
    bool lost = false;       // the service itself failed: no answer can come any more
    std::string unsent;      // why the request could not be sent at all (no route, ...)
};

class EchoService {
  public:
    virtual ~EchoService() = default;
    // Opens the handle. On failure returns false and puts into why one line that tells the
    // user how to permit ICMP.
    virtual bool open(std::string& why) = 0;
    // Sends one echo request with this TTL carrying data, and waits up to timeout for the
    // answer that belongs to it.
    virtual EchoResult sendEcho(std::uint32_t destination, std::uint8_t ttl,
                                const std::string& data, std::chrono::milliseconds timeout) = 0;
    virtual void close() = 0;
    // Abandons a pending sendEcho at once (Stop, Exit, closing the window); safe at any time.
    virtual void cancel() = 0;
};

}  // namespace trace

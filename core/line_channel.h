// Lines read from a helper program's output, each awaited with a deadline.
#pragma once

#include <cstddef>
#include <string>

#include "core/fd_waiter.h"

namespace core {

// A non-blocking byte stream with a descriptor to wait on.
class ByteSource {
  public:
    static constexpr long kWouldBlock = -1;
    static constexpr long kFailed = -2;

    virtual ~ByteSource() = default;
    virtual int readFd() const = 0;
    // Bytes read (> 0), 0 at end of file, kWouldBlock when nothing is there yet, kFailed on error.
    virtual long readSome(char* buffer, std::size_t size) = 0;
};

enum class LineStatus { Line, TimedOut, Cancelled, Closed, TooLong };

class LineChannel {
  public:
    static constexpr std::size_t kDefaultMaxLine = 4096;

    LineChannel(ByteSource& source, FdWaiter& waiter, std::size_t maxLine = kDefaultMaxLine);

    // The next line, without its LF or a CR before it; TimedOut once the deadline has passed
    // before the line is complete. Closed means end of file or a read error
    // (a partial last line is dropped); TooLong means the other side broke the framing, and the
    // channel should not be read again. Until spinUntil (never past the deadline) the source is
    // read again at once instead of waiting: for a line due within microseconds, which comes
    // sooner to a reader that is awake than to one the system has to wake.
    LineStatus readLine(std::string& line, Clock::time_point deadline,
                        Clock::time_point spinUntil = {});
    // The next line if it is whole in what has come so far, without waiting: TimedOut when it
    // is not; Closed and TooLong as above.
    LineStatus readLineNow(std::string& line);

  private:
    LineStatus read(std::string& line, Clock::time_point deadline, Clock::time_point spinUntil,
                    bool wait);

    ByteSource& source_;
    FdWaiter& waiter_;
    std::size_t maxLine_;
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace core

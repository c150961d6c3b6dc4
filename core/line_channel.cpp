// Buffered line reading over a ByteSource and an FdWaiter.
#include "core/line_channel.h"

#include <algorithm>

namespace core {

LineChannel::LineChannel(ByteSource& source, FdWaiter& waiter, std::size_t maxLine)
    : source_(source), waiter_(waiter), maxLine_(maxLine) {}

LineStatus LineChannel::readLine(std::string& line, Clock::time_point deadline,
                                 Clock::time_point spinUntil) {
    return read(line, deadline, spinUntil, true);
}

LineStatus LineChannel::readLineNow(std::string& line) {
    return read(line, Clock::time_point::max(), {}, false);
}

LineStatus LineChannel::read(std::string& line, Clock::time_point deadline,
                             Clock::time_point spinUntil, bool wait) {
    bool readable = false;  // the waiter has just reported the source readable
    for (;;) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            if (end > maxLine_) return LineStatus::TooLong;
            line.assign(buffer_, 0, end);
            buffer_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineStatus::Line;
        }
        if (buffer_.size() > maxLine_) return LineStatus::TooLong;
        if (closed_) return LineStatus::Closed;
        // A source that keeps sending cannot hold the caller past its deadline; but what the
        // waiter found in time is read, even when a nested wait returned it late.
        if (!readable && Clock::now() >= deadline) return LineStatus::TimedOut;
        readable = false;

        char chunk[1024];
        const long n = source_.readSome(chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0 || n == ByteSource::kFailed) {
            closed_ = true;
            continue;
        }
        if (!wait) return LineStatus::TimedOut;
        if (Clock::now() < std::min(spinUntil, deadline)) continue;
        switch (waiter_.waitReadable(source_.readFd(), deadline)) {
            case WaitResult::Ready:
                readable = true;
                break;
            case WaitResult::TimedOut:
                return LineStatus::TimedOut;
            case WaitResult::Cancelled:
                return LineStatus::Cancelled;
        }
    }
}

}  // namespace core

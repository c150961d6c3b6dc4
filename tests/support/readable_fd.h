// Descriptors for waiter tests: a pipe that becomes readable when the test writes to it, and an
// alarm that becomes readable by itself after a delay.
#pragma once

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>

namespace test {

class Pipe {
  public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readFd() const { return fds_[0]; }
    // Makes the read end readable; it stays so, as nothing here reads it.
    void write() const { (void)!::write(fds_[1], "x", 1); }

  private:
    int fds_[2];
};

// Readable once the delay has passed since it was made, as a late answer makes a socket.
class Alarm {
  public:
    explicit Alarm(std::chrono::microseconds delay)
        : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(delay.count() / 1000000);
        when.it_value.tv_nsec = static_cast<long>(delay.count() % 1000000 * 1000);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        ::timerfd_settime(fd_, 0, &when, nullptr);
    }
    ~Alarm() { ::close(fd_); }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace test

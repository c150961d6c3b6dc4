// Posted work behind an eventfd, so that a poll() wakes for it.
#include "app/posted_work_linux.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace app {

// post() queues work under the mutex, then raises the eventfd's count, which makes fd() readable;
// run() clears the count and takes the whole queue.
PostedWork::PostedWork() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PostedWork::~PostedWork() {
    if (fd_ >= 0) ::close(fd_);
}

void PostedWork::post(std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
}

void PostedWork::run() {
    // Read before the swap: work posted in between raises the count again, so its wake-up is not
    // lost.
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard lock(mutex_);
        work.swap(posted_);
    }
    // Run without the lock, so work may itself call post().
    for (auto& w : work) w();
}

}  // namespace app

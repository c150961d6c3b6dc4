// Work that other threads hand to the command line's thread, which runs it between its waits.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace app {

class PostedWork {
  public:
    PostedWork();
    ~PostedWork();
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    // From any thread.
    void post(std::function<void()> work);
    // Readable while work waits to be run.
    int fd() const { return fd_; }
    // Runs what was posted so far, in order, on the caller's thread.
    void run();

  private:
    int fd_ = -1;  // an eventfd
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace app

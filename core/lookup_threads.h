// Lookups that nothing can cancel (the system resolver's), run on a bounded set of threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace core {

// A lookup that hangs cannot be ended, only left to itself. So: at most limits.useful lookups
// run at a time whose answers are still wanted; one that passes its deadline or is no longer
// wanted stops counting, and the next starts on a thread of its own, up to limits.most threads
// in all (then it waits for a thread, and is dropped unstarted once it is no longer wanted or
// its deadline has passed). Threads beyond limits.useful end when their lookup returns; the
// others wait for the next lookup. Lookups asked together start together, in the order asked:
// the caller's thread starts a thread only when none is free, and each thread that takes a
// lookup while others wait starts the next.
class LookupThreads {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int useful;
        int most;
    };
    struct Job {
        Clock::time_point deadline;
        // Whether the answer is still wanted; asked under the threads' lock, from any thread,
        // so it must be quick and take no lock of its own.
        std::function<bool()> wanted;
        // Runs on a lookup thread, blocking as long as the system takes; returns the hand-over
        // of its answer, which runs (under the threads' lock) only while the answer is wanted,
        // before the deadline and before the threads are destroyed.
        std::function<std::function<void()>()> look;
    };

    explicit LookupThreads(Limits limits);
    // Returns at once, also while lookups hang: their threads end when the system lets them
    // go, and hand nothing over.
    ~LookupThreads();
    LookupThreads(const LookupThreads&) = delete;
    LookupThreads& operator=(const LookupThreads&) = delete;

    // Queues the job and returns at once.
    void run(Job job);
    // Drops the queued jobs no longer wanted at once rather than when a thread comes to them.
    void dropUnwanted();
    // Starts the first thread ahead of need: starting one takes a tenth of a millisecond and
    // more.
    void prepare();
    // The threads that exist now, hung ones included.
    int threads() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace core

// The lookup threads: a queue, a count of the lookups still wanted, and the hand-over of their
// answers.
#include "core/lookup_threads.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace core {

struct LookupThreads::Shared {
    Limits limits;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::list<Job> running;
    int threads = 0;
    int idle = 0;  // threads waiting for a job, or started and not at one yet
    bool closed = false;

    static bool wanted(const Job& job, Clock::time_point now) {
        return job.deadline > now && job.wanted();
    }

    // Lookups under way whose answer is still wanted. Holds mutex.
    int useful(Clock::time_point now) const {
        int n = 0;
        for (const Job& job : running)
            if (wanted(job, now)) ++n;
        return n;
    }

    // Starts one more thread, when that is allowed. Holds mutex.
    void hire(const std::shared_ptr<Shared>& self) {
        if (threads >= limits.most || useful(Clock::now()) + idle >= limits.useful) return;
        ++threads;
        ++idle;
        try {
            std::thread([self] { self->work(self); }).detach();
        } catch (const std::system_error&) {
            --threads;
            --idle;
        }
    }

    void work(const std::shared_ptr<Shared>& self) {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closed || !queue.empty(); });
            if (closed) break;
            Job job = std::move(queue.front());
            queue.pop_front();
            // Given up while it waited for a thread.
            if (!wanted(job, Clock::now())) continue;
            --idle;
            const auto mine = running.insert(running.end(), std::move(job));
            // The next thread starts here, off the caller's thread.
            if (!queue.empty() && idle == 0) hire(self);
            lock.unlock();
            const std::function<void()> handOver = mine->look();
            lock.lock();
            if (closed) {
                running.erase(mine);
                return finish(false);
            }
            if (handOver && wanted(*mine, Clock::now())) handOver();
            running.erase(mine);
            // Beyond the usual number, a thread stays only while lookups wait for one.
            if (threads > limits.useful && queue.empty()) return finish(false);
            ++idle;
        }
        finish(true);
    }

    // Holds mutex.
    void finish(bool wasIdle) {
        --threads;
        if (wasIdle) --idle;
    }
};

LookupThreads::LookupThreads(Limits limits) : shared_(std::make_shared<Shared>()) {
    shared_->limits = limits;
}

LookupThreads::~LookupThreads() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
}

void LookupThreads::run(Job job) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(job));
        // A free thread takes it; with none free, a new one does, within the limits.
        if (shared_->idle == 0) shared_->hire(shared_);
    }
    shared_->wake.notify_one();
}

void LookupThreads::dropUnwanted() {
    const auto now = Clock::now();
    const std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->queue, [now](const Job& job) { return !Shared::wanted(job, now); });
}

void LookupThreads::prepare() {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->threads == 0) shared_->hire(shared_);
}

int LookupThreads::threads() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->threads;
}

}  // namespace core

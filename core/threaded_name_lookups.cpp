// The lookup threads: a queue, a count of the lookups that still matter, and answers handed back
// through the owner's post.
#include "core/threaded_name_lookups.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace core {

struct ThreadedNameLookups::Shared {
    struct Job {
        IpAddress address;
        Clock::time_point deadline;
        std::uint64_t id = 0;
        std::uint64_t round = 0;
    };

    std::shared_ptr<ReverseResolver> resolver;
    Post post;
    std::weak_ptr<Desk> desk;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::list<Job> running;
    std::uint64_t round = 0;  // abandon() starts a new one
    int threads = 0;
    int idle = 0;  // threads waiting for a job, or started and not at one yet
    bool closed = false;

    // Lookups under way whose answer could still be shown.
    int useful(Clock::time_point now) const {
        int n = 0;
        for (const Job& job : running)
            if (job.round == round && job.deadline > now) ++n;
        return n;
    }

    // Starts one more thread, when that is allowed. Holds mutex.
    void hire(const std::shared_ptr<Shared>& self) {
        if (threads >= kMostThreads || useful(Clock::now()) + idle >= kUseful) return;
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
            if (Clock::now() >= job.deadline) continue;  // waited past its bound for a thread
            --idle;
            const auto mine = running.insert(running.end(), job);
            // The next thread starts here, off the owner's thread.
            if (!queue.empty() && idle == 0) hire(self);
            lock.unlock();
            std::optional<std::string> name = resolver->nameOf(job.address);
            lock.lock();
            running.erase(mine);
            if (closed) return finish(false);
            if (job.round == round && Clock::now() < job.deadline)
                post([desk = desk, id = job.id, name = std::move(name)] {
                    if (const auto d = desk.lock()) d->settle(id, name);
                });
            // Beyond the usual number, a thread stays only while lookups wait for one.
            if (threads > kUseful && queue.empty()) return finish(false);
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

void ThreadedNameLookups::Desk::settle(std::uint64_t id, const std::optional<std::string>& name) {
    const auto found = asked.find(id);
    if (found == asked.end()) return;
    Answer answer = std::move(found->second.answer);
    asked.erase(found);
    if (name) answer(*name);
}

ThreadedNameLookups::ThreadedNameLookups(std::shared_ptr<ReverseResolver> resolver, Post post)
    : desk_(std::make_shared<Desk>()), shared_(std::make_shared<Shared>()) {
    shared_->resolver = std::move(resolver);
    shared_->post = std::move(post);
    shared_->desk = desk_;
}

ThreadedNameLookups::~ThreadedNameLookups() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
}

void ThreadedNameLookups::lookUp(const IpAddress& address, std::chrono::milliseconds bound,
                                 Answer answer) {
    const auto now = Clock::now();
    std::erase_if(desk_->asked, [now](const auto& entry) { return entry.second.deadline <= now; });
    const std::uint64_t id = ++nextId_;
    desk_->asked.emplace(id, Asked{now + bound, std::move(answer)});
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back({address, now + bound, id, shared_->round});
        // A free thread takes it; with none free, a new one does, within the limits.
        if (shared_->idle == 0) shared_->hire(shared_);
    }
    shared_->wake.notify_one();
}

void ThreadedNameLookups::abandon() {
    desk_->asked.clear();
    const std::lock_guard lock(shared_->mutex);
    ++shared_->round;
    shared_->queue.clear();
}

void ThreadedNameLookups::prepare() {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->threads == 0) shared_->hire(shared_);
}

std::size_t ThreadedNameLookups::pending() const {
    const auto now = Clock::now();
    std::size_t n = 0;
    for (const auto& [id, asked] : desk_->asked)
        if (asked.deadline > now) ++n;
    return n;
}

int ThreadedNameLookups::threads() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->threads;
}

}  // namespace core

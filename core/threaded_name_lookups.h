// Name lookups that nothing can cancel, run on a bounded set of threads of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/lookup_threads.h"
#include "core/name_lookups.h"
#include "core/reverse_resolver.h"

namespace core {

// On LookupThreads: at most kUseful lookups at a time whose answers could still be shown, and
// kMostThreads threads in all, hung ones included.
class ThreadedNameLookups final : public NameLookups {
  public:
    // Hands work over to the owner's thread, to run there later; called from the lookup threads.
    using Post = std::function<void(std::function<void()>)>;
    static constexpr int kUseful = 8;
    static constexpr int kMostThreads = 32;

    ThreadedNameLookups(std::shared_ptr<ReverseResolver> resolver, Post post);
    // Returns at once, also while lookups hang: their threads end when the system lets them go,
    // and post nothing more.
    ~ThreadedNameLookups() override;
    ThreadedNameLookups(const ThreadedNameLookups&) = delete;
    ThreadedNameLookups& operator=(const ThreadedNameLookups&) = delete;

    void lookUp(const IpAddress& address, std::chrono::milliseconds bound, Answer answer) override;
    void abandon() override;
    // Starts the first thread: starting one takes a tenth of a millisecond and more.
    void prepare() override;
    std::size_t pending() const override;
    // The lookup threads that exist now, hung ones included.
    int threads() const;

  private:
    using Clock = LookupThreads::Clock;
    struct Asked {
        Clock::time_point deadline;
        Answer answer;
    };
    // What the owner's thread keeps; the lookup threads reach it only through what they post.
    struct Desk {
        std::map<std::uint64_t, Asked> asked;
        void settle(std::uint64_t id, const std::optional<std::string>& name);
    };

    std::shared_ptr<ReverseResolver> resolver_;
    Post post_;
    std::shared_ptr<Desk> desk_;
    // abandon() starts a new round; a lookup is wanted in its own round alone.
    std::shared_ptr<std::atomic<std::uint64_t>> round_;
    std::uint64_t nextId_ = 0;
    LookupThreads threads_;
};

}  // namespace core

// Name lookups that nothing can cancel, run on a bounded set of threads of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/name_lookups.h"
#include "core/reverse_resolver.h"

namespace core {

// A lookup that hangs cannot be ended, only left to itself. So: at most kUseful lookups run at
// a time whose answers could still be shown; one that passes its bound or is abandoned stops
// counting, and the next starts on a thread of its own, up to kMostThreads threads in all (then
// it waits for a thread, and is dropped unstarted once its bound has passed). Threads beyond
// kUseful end when their lookup returns; the others wait for the next lookup. Lookups asked
// together start together: the owner's thread starts a thread only when none is free, and each
// thread that takes a lookup while others wait starts the next.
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
    struct Shared;
    using Clock = std::chrono::steady_clock;
    struct Asked {
        Clock::time_point deadline;
        Answer answer;
    };
    // What the owner's thread keeps; the lookup threads reach it only through what they post.
    struct Desk {
        std::map<std::uint64_t, Asked> asked;
        void settle(std::uint64_t id, const std::optional<std::string>& name);
    };

    std::shared_ptr<Desk> desk_;
    std::shared_ptr<Shared> shared_;
    std::uint64_t nextId_ = 0;
};

}  // namespace core

// The system resolver: its rule for IP literals (which family, brackets, zones), answered on the
// caller's thread, and names looked up on a thread of their own while the caller's waiter waits,
// against a lookup that hangs as one does when the DNS server never answers.
#include "core/host_resolver.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/fake_waiter.h"

namespace {

using namespace std::chrono_literals;
using core::SystemHostResolver;

// A name lookup that answers every name with 192.0.2.9, or hangs until released; it counts the
// lookups under way and keeps the thread of the last one. Its state lives as long as the lookup
// threads that use it.
class ScriptedLookup {
  public:
    SystemHostResolver::Lookup lookup() {
        return [state = state_](const std::string&) -> std::optional<core::IpAddress> {
            std::unique_lock lock(state->mutex);
            ++state->running;
            state->thread = std::this_thread::get_id();
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return !state->hang; });
            --state->running;
            state->changed.notify_all();
            return core::parseIpAddress("192.0.2.9");
        };
    }
    void hang() {
        const std::lock_guard lock(state_->mutex);
        state_->hang = true;
    }
    void release() {
        {
            const std::lock_guard lock(state_->mutex);
            state_->hang = false;
        }
        state_->changed.notify_all();
    }
    bool awaitRunning(int n) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, 5s, [&] { return state_->running == n; });
    }
    int running() {
        const std::lock_guard lock(state_->mutex);
        return state_->running;
    }
    std::thread::id thread() {
        const std::lock_guard lock(state_->mutex);
        return state_->thread;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool hang = false;
        int running = 0;
        std::thread::id thread;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

std::string addressText(const core::ResolvedHost& found) {
    return found.address ? core::ipText(*found.address) : "";
}

TEST(SystemHostResolver, LiteralsKeepTheirFamilyAndZonesNameTheirInterface) {
    const std::string lo = std::to_string(::if_nametoindex("lo"));
    const struct {
        std::string typed;
        const char* address;  // empty: none
    } cases[] = {
        {"10.0.0.1", "10.0.0.1"},
        {"::1", "::1"},
        {"2001:DB8:0:0::5", "2001:db8::5"},
        {"[2001:db8::5]", "2001:db8::5"},
        {"[fe80::1%lo]", "fe80::1%lo"},
        {"fe80::1%" + lo, "fe80::1%lo"},
        {"fe80::1%nosuch0", ""},
        // Beyond its link a zone means nothing, and answers from there come without one.
        {"2001:db8::5%" + lo, "2001:db8::5"},
        // Traced over IPv6 as typed, where the helper tells the user to trace 10.0.0.1 instead.
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"[::ffff:10.0.0.1]", "::ffff:10.0.0.1"},
        {"", ""},
        {std::string("::1\0.example", 12), ""},
    };
    // Answered at once: no thread, and no wait for the waiter to turn.
    SystemHostResolver resolver([](const std::string& host) {
        ADD_FAILURE() << host << " went to the name lookup";
        return std::nullopt;
    });
    test::FakeWaiter waiter;
    waiter.result = core::WaitResult::Cancelled;
    for (const auto& c : cases) {
        const core::ResolvedHost found = resolver.firstAddress(c.typed, waiter);
        EXPECT_EQ(addressText(found), c.address) << c.typed;
        EXPECT_FALSE(found.cancelled) << c.typed;
    }
    EXPECT_EQ(resolver.threads(), 0);
}

TEST(SystemHostResolver, NameIsLookedUpOnAThreadWhileTheCallersWaiterWaits) {
    ScriptedLookup lookup;
    SystemHostResolver resolver(lookup.lookup());
    test::FakeWaiter waiter;
    waiter.result.reset();  // waits on the descriptor for real
    bool waited = false;
    waiter.duringWait = [&] { waited = true; };

    EXPECT_EQ(addressText(resolver.firstAddress("host.test", waiter)), "192.0.2.9");
    EXPECT_TRUE(waited);
    EXPECT_NE(lookup.thread(), std::this_thread::get_id());
}

// A lookup that hangs is given up when the wait is cancelled (Stop) or its bound passes; it is
// left to its thread, whose answer is dropped.
TEST(SystemHostResolver, HungLookupIsGivenUpAtOnceWhenCancelledOrAtItsBound) {
    const struct {
        const char* name;
        bool cancel;
        std::chrono::milliseconds bound;
    } cases[] = {{"cancelled", true, 60s}, {"bound passed", false, 200ms}};
    for (const auto& c : cases) {
        ScriptedLookup lookup;
        lookup.hang();
        SystemHostResolver resolver(lookup.lookup(), c.bound);
        test::FakeWaiter waiter;
        waiter.result.reset();
        if (c.cancel)
            waiter.duringWait = [&] {
                ASSERT_TRUE(lookup.awaitRunning(1));
                waiter.cancel();
            };
        const auto start = core::Clock::now();
        const core::ResolvedHost found = resolver.firstAddress("hung.test", waiter);
        const auto took = core::Clock::now() - start;

        EXPECT_EQ(addressText(found), "") << c.name;
        EXPECT_EQ(found.cancelled, c.cancel) << c.name;
        if (c.cancel) {
            EXPECT_LT(took, c.bound / 2) << c.name;
        } else {
            EXPECT_GE(took, c.bound) << c.name;
        }
        EXPECT_EQ(lookup.running(), 1) << c.name;
        lookup.release();
    }
}

// Each Stop during a lookup that hangs leaves a thread behind, up to kMostThreads; the next
// lookup then waits for a thread and fails at its bound, and lookups go on once the hung ones
// have returned.
TEST(SystemHostResolver, HungLookupsHoldAtMostTheirThreads) {
    ScriptedLookup lookup;
    lookup.hang();
    SystemHostResolver resolver(lookup.lookup(), 300ms);
    test::FakeWaiter waiter;
    waiter.result.reset();
    for (int n = 1; n <= SystemHostResolver::kMostThreads; ++n) {
        waiter.duringWait = [&] {
            ASSERT_TRUE(lookup.awaitRunning(n)) << n;
            waiter.cancel();
        };
        EXPECT_TRUE(resolver.firstAddress("hung.test", waiter).cancelled) << n;
    }
    EXPECT_EQ(resolver.threads(), SystemHostResolver::kMostThreads);

    const core::ResolvedHost queued = resolver.firstAddress("hung.test", waiter);
    EXPECT_FALSE(queued.address);
    EXPECT_FALSE(queued.cancelled);
    EXPECT_EQ(lookup.running(), SystemHostResolver::kMostThreads);
    EXPECT_EQ(resolver.threads(), SystemHostResolver::kMostThreads);

    lookup.release();
    ASSERT_TRUE(lookup.awaitRunning(0));
    EXPECT_EQ(addressText(resolver.firstAddress("host.test", waiter)), "192.0.2.9");
    for (int i = 0; i < 500 && resolver.threads() > SystemHostResolver::kUseful; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_LE(resolver.threads(), SystemHostResolver::kUseful);
}

}  // namespace

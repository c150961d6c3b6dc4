// The lookup threads against a scripted resolver: answers on the owner's thread, lookups asked
// together running together, bounds, abandoning, a resolver that hangs, and destruction that
// waits for nothing.
#include "core/threaded_name_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "tests/support/scripted_reverse_resolver.h"

namespace {

using namespace std::chrono_literals;
using core::ThreadedNameLookups;

// The owner's thread: what the lookup threads post waits here until the test runs it.
class Mailbox {
  public:
    ThreadedNameLookups::Post post() {
        return [this](std::function<void()> work) {
            const std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
            arrived_.notify_all();
        };
    }
    // Runs what arrives, on the test's thread, until done() holds; false when timeout passes
    // first.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_until(lock, until, [this] { return !work_.empty(); })) return false;
            auto work = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            work();
        }
        return true;
    }
    std::size_t waiting() {
        const std::lock_guard lock(mutex_);
        return work_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> work_;
};

core::IpAddress address(const std::string& text) { return *core::parseIpAddress(text); }
std::string hop(int k) { return "192.0.2." + std::to_string(k); }

class ThreadedNameLookupsTest : public ::testing::Test {
  protected:
    void TearDown() override { resolver->release(); }

    // Asks for the name of hop(k) for each k, recording the answers by address.
    void ask(std::initializer_list<int> hops, std::chrono::milliseconds bound = 2s) {
        for (int k : hops)
            lookups->lookUp(address(hop(k)), bound, [this, k](const std::string& name) {
                answers[hop(k)] = name;
                answeredOn = std::this_thread::get_id();
            });
    }

    std::shared_ptr<test::ScriptedReverseResolver> resolver =
        std::make_shared<test::ScriptedReverseResolver>();
    Mailbox mailbox;
    std::unique_ptr<ThreadedNameLookups> lookups =
        std::make_unique<ThreadedNameLookups>(resolver, mailbox.post());
    std::map<std::string, std::string> answers;
    std::thread::id answeredOn;
};

TEST_F(ThreadedNameLookupsTest, AnswersWithANameComeOnTheOwnersThread) {
    resolver->name(hop(1), "r1.lab.test");
    resolver->name(hop(3), "r3.lab.test");
    ask({1, 2, 3});
    EXPECT_EQ(lookups->pending(), 3u);
    ASSERT_TRUE(resolver->awaitReturned(3));
    EXPECT_TRUE(answers.empty());  // nothing runs on the lookup threads

    ASSERT_TRUE(mailbox.runUntil([&] { return lookups->pending() == 0; }));
    EXPECT_EQ(answers, (std::map<std::string, std::string>{{hop(1), "r1.lab.test"},
                                                           {hop(3), "r3.lab.test"}}));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
}

TEST_F(ThreadedNameLookupsTest, LookupsAskedTogetherRunTogetherUpToTheLimit) {
    lookups->prepare();
    EXPECT_EQ(lookups->threads(), 1);
    resolver->hang("*");
    ask({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(resolver->awaitRunning(ThreadedNameLookups::kUseful));
    EXPECT_FALSE(resolver->awaitRunning(ThreadedNameLookups::kUseful + 1, 100ms));
    // The first asked are the first to run, in whatever order their threads reach the resolver.
    std::vector<std::string> first = resolver->asked(), hopsOneToEight;
    for (int k = 1; k <= 8; ++k) hopsOneToEight.push_back(hop(k));
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, hopsOneToEight);

    resolver->release();
    ASSERT_TRUE(resolver->awaitReturned(10));
    EXPECT_EQ(resolver->mostAtOnce(), ThreadedNameLookups::kUseful);
}

TEST_F(ThreadedNameLookupsTest, AnAnswerAfterItsBoundOrAfterAbandonIsDropped) {
    const struct {
        const char* name;
        std::function<void(ThreadedNameLookups&)> giveUp;
    } cases[] = {
        {"bound passed", [](ThreadedNameLookups&) { std::this_thread::sleep_for(150ms); }},
        {"abandoned", [](ThreadedNameLookups& l) { l.abandon(); }},
    };
    for (const auto& c : cases) {
        resolver = std::make_shared<test::ScriptedReverseResolver>();
        lookups = std::make_unique<ThreadedNameLookups>(resolver, mailbox.post());
        resolver->name(hop(1), "r1.lab.test");
        resolver->hang(hop(1));
        ask({1}, 100ms);
        ASSERT_TRUE(resolver->awaitRunning(1)) << c.name;
        c.giveUp(*lookups);
        EXPECT_EQ(lookups->pending(), 0u) << c.name;

        resolver->release();
        ASSERT_TRUE(resolver->awaitReturned(1)) << c.name;
        std::this_thread::sleep_for(50ms);
        mailbox.runUntil([&] { return mailbox.waiting() == 0; });
        EXPECT_TRUE(answers.empty()) << c.name;
    }
}

// A lookup that waits for a thread is never started once it has been given up.
TEST_F(ThreadedNameLookupsTest, QueuedLookupGivenUpNeverRuns) {
    const struct {
        const char* name;
        std::function<void(ThreadedNameLookups&)> giveUp;
    } cases[] = {
        {"its bound passed", [](ThreadedNameLookups&) { std::this_thread::sleep_for(150ms); }},
        {"abandoned", [](ThreadedNameLookups& l) { l.abandon(); }},
    };
    for (const auto& c : cases) {
        resolver = std::make_shared<test::ScriptedReverseResolver>();
        lookups = std::make_unique<ThreadedNameLookups>(resolver, mailbox.post());
        resolver->hang("*");
        ask({1, 2, 3, 4, 5, 6, 7, 8});
        ask({9}, 100ms);
        ASSERT_TRUE(resolver->awaitRunning(ThreadedNameLookups::kUseful)) << c.name;
        c.giveUp(*lookups);

        resolver->release();
        ASSERT_TRUE(resolver->awaitReturned(ThreadedNameLookups::kUseful)) << c.name;
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(resolver->asked().size(), std::size_t(ThreadedNameLookups::kUseful)) << c.name;
    }
}

// A resolver that never answers holds at most kMostThreads threads, and lookups asked after the
// hung ones were given up are still answered while threads remain.
TEST_F(ThreadedNameLookupsTest, HungLookupsNeitherPileUpThreadsNorStopLaterOnes) {
    resolver->hang("*");
    constexpr int kRounds = ThreadedNameLookups::kMostThreads / ThreadedNameLookups::kUseful;
    for (int round = 1; round <= kRounds; ++round) {
        ask({1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_TRUE(resolver->awaitRunning(round * ThreadedNameLookups::kUseful)) << round;
        lookups->abandon();
    }
    EXPECT_EQ(lookups->threads(), ThreadedNameLookups::kMostThreads);
    // Beyond the last thread, a lookup waits for one and passes its bound unanswered.
    ask({9}, 100ms);
    EXPECT_FALSE(resolver->awaitRunning(ThreadedNameLookups::kMostThreads + 1, 150ms));
    EXPECT_EQ(lookups->pending(), 0u);
    EXPECT_EQ(lookups->threads(), ThreadedNameLookups::kMostThreads);

    resolver->release();
    ASSERT_TRUE(resolver->awaitReturned(ThreadedNameLookups::kMostThreads));
    // The threads beyond the usual number end once their lookups have returned.
    for (int i = 0; i < 500 && lookups->threads() > ThreadedNameLookups::kUseful; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_LE(lookups->threads(), ThreadedNameLookups::kUseful);
    resolver->name(hop(10), "r10.lab.test");
    ask({10});
    ASSERT_TRUE(mailbox.runUntil([&] { return answers.contains(hop(10)); }));
}

TEST_F(ThreadedNameLookupsTest, AfterAbandonFreshLookupsGetThreadsOfTheirOwn) {
    resolver->hang(hop(1));
    resolver->hang(hop(2));
    ask({1, 2});
    ASSERT_TRUE(resolver->awaitRunning(2));
    lookups->abandon();
    resolver->name(hop(3), "r3.lab.test");
    ask({3});
    ASSERT_TRUE(mailbox.runUntil([&] { return answers.contains(hop(3)); }));
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ThreadedNameLookupsTest, DestroyingWaitsForNoHungLookupAndNothingArrivesAfter) {
    resolver->name(hop(1), "r1.lab.test");
    resolver->hang(hop(1));
    ask({1});
    ASSERT_TRUE(resolver->awaitRunning(1));
    lookups.reset();  // would never return if it waited for the lookup

    resolver->release();
    ASSERT_TRUE(resolver->awaitReturned(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(mailbox.waiting(), 0u);
}

}  // namespace

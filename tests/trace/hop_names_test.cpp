// When hop names are looked up and given up, against a fake of the lookups and of the report.
#include "trace/hop_names.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/fake_name_lookups.h"
#include "trace/hop_report.h"

namespace {

// The report's hop lines as the names reach them.
struct Lines final : trace::HopLines {
    std::map<std::size_t, std::string> added;
    std::map<std::size_t, core::IpAddress> nodes;
    void hopNamed(std::size_t hop, const core::IpAddress& address,
                  const std::string& name) override {
        added[hop] += trace::hopNameText(name);
        nodes[hop] = address;
    }
};

class HopNamesTest : public ::testing::Test {
  protected:
    // A trace that reports hops k = 1..n from 10.0.k.1.
    void trace(int n) {
        names.traceStarted();
        for (int k = 1; k <= n; ++k) names.hopReported(hop(k));
        names.lookUpNewHops();
    }
    static core::IpAddress hop(int k) {
        return *core::parseIpAddress("10.0." + std::to_string(k) + ".1");
    }

    test::FakeNameLookups lookups;
    Lines lines;
    trace::HopNames names{lookups, lines};
};

TEST_F(HopNamesTest, OffAsksNothingAndTurningOnNamesTheHopsReportedSoFar) {
    trace(3);
    EXPECT_TRUE(lookups.asked.empty());

    names.show(true);
    EXPECT_EQ(lookups.addresses(), (std::vector<std::string>{"10.0.1.1", "10.0.2.1", "10.0.3.1"}));
    EXPECT_EQ(lookups.prepares, 1);
    for (const auto& asked : lookups.asked) EXPECT_EQ(asked.bound, trace::kHopNameBound);
    lookups.answer("10.0.3.1", "r3.lab.test");
    lookups.answer("10.0.1.1", "r1.lab.test");
    EXPECT_EQ(lines.added,
              (std::map<std::size_t, std::string>{{0, " (r1.lab.test)"}, {2, " (r3.lab.test)"}}));
    EXPECT_EQ(lines.nodes, (std::map<std::size_t, core::IpAddress>{{0, hop(1)}, {2, hop(3)}}));
}

TEST_F(HopNamesTest, OnLooksUpEachHopOnceWhenTheWindowLetsIt) {
    names.show(true);
    names.traceStarted();
    names.hopReported(hop(1));
    names.hopReported(hop(2));
    EXPECT_TRUE(lookups.asked.empty());  // not between probes
    names.lookUpNewHops();
    names.hopReported(hop(3));
    names.lookUpNewHops();
    names.lookUpNewHops();
    EXPECT_EQ(lookups.addresses(), (std::vector<std::string>{"10.0.1.1", "10.0.2.1", "10.0.3.1"}));
}

// A new trace, Stop and turning the names off all give up what is under way; only a new trace
// forgets the hops, so the others ask again when the names are shown again.
TEST_F(HopNamesTest, GivingUpDropsTheAnswersUnderWay) {
    const struct {
        const char* name;
        void (*giveUp)(trace::HopNames&);
        std::vector<std::string> askedWhenShownAgain;
    } cases[] = {
        {"new trace", [](trace::HopNames& n) { n.traceStarted(); }, {}},
        {"Stop", [](trace::HopNames& n) { n.traceStopped(); }, {"10.0.1.1", "10.0.2.1"}},
        {"off", [](trace::HopNames& n) { n.show(false); }, {"10.0.1.1", "10.0.2.1"}},
    };
    for (const auto& c : cases) {
        test::FakeNameLookups lookups;
        Lines lines;
        trace::HopNames names(lookups, lines);
        names.show(true);
        names.traceStarted();
        names.hopReported(hop(1));
        names.hopReported(hop(2));
        names.lookUpNewHops();
        c.giveUp(names);
        names.lookUpNewHops();  // as the window does at the trace's end
        EXPECT_EQ(lookups.pending(), 0u) << c.name;
        lookups.answer("10.0.1.1", "late.lab.test");
        EXPECT_TRUE(lines.added.empty()) << c.name;

        lookups.asked.clear();
        names.show(false);
        names.show(true);
        EXPECT_EQ(lookups.addresses(), c.askedWhenShownAgain) << c.name;
    }
}

TEST_F(HopNamesTest, NamesGoToTheHopsOfTheirOwnTrace) {
    names.show(true);
    trace(2);
    trace(1);
    EXPECT_EQ(lookups.pending(), 1u);
    lookups.answer(2, "r1-second.lab.test");
    EXPECT_EQ(lines.added, (std::map<std::size_t, std::string>{{0, " (r1-second.lab.test)"}}));
}

TEST_F(HopNamesTest, GoingAwayGivesUpTheLookups) {
    test::FakeNameLookups lookups;
    Lines lines;
    {
        trace::HopNames names(lookups, lines);
        names.show(true);
        names.hopReported(hop(1));
        names.lookUpNewHops();
    }
    EXPECT_EQ(lookups.pending(), 0u);
}

}  // namespace

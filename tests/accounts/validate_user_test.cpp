// The two-call validation against a scripted lookup, and the size protocol of this system's.
#include "accounts/validate_user.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "tests/support/scripted_account_lookup.h"

namespace {

using Answer = test::ScriptedAccountLookup::Answer;

TEST(ValidateAccount, FollowsTheTwoCallsToTheirOutcome) {
    struct Case {
        const char* what;
        std::deque<Answer> answers;
        bool found;
        std::string domain;
        std::size_t calls;
    };
    const Case cases[] = {
        {"found",
         {{false, 16, 6, std::nullopt}, {true, 16, 5, std::string("CORP1\0 ", 6)}},
         true,
         "CORP1",
         2},
        {"not found", {{false, 0, 0, std::nullopt}}, false, "", 1},
        {"first call succeeds", {{true, 0, 0, std::nullopt}}, true, "", 1},
        // An empty domain is not cut: the buffer shows what the service left.
        {"empty domain",
         {{false, 16, 1, std::nullopt}, {true, 16, 0, std::string("\0", 1)}},
         true,
         std::string("\0", 1),
         2},
        // A failing second call leaves the buffer as it was, not cut.
        {"second call fails",
         {{false, 16, 6, std::nullopt}, {false, 16, 6, std::nullopt}},
         false,
         "      ",
         2},
    };
    for (const Case& c : cases) {
        test::ScriptedAccountLookup lookup;
        lookup.answers = c.answers;
        std::string domain = "stale";
        EXPECT_EQ(accounts::validateAccount(lookup, "jo", domain, ""), c.found) << c.what;
        EXPECT_EQ(domain, c.domain) << c.what;
        ASSERT_EQ(lookup.calls.size(), c.calls) << c.what;
        EXPECT_EQ(lookup.calls[0].systemName, std::nullopt) << c.what;
        EXPECT_EQ(lookup.calls[0].sidSize, 0u) << c.what;
        EXPECT_EQ(lookup.calls[0].domainSize, 0u) << c.what;
        if (c.calls == 2) {
            EXPECT_EQ(lookup.calls[1].sidSize, c.answers[0].sidSize) << c.what;
            EXPECT_EQ(lookup.calls[1].domainSize, c.answers[0].domainSize) << c.what;
            EXPECT_EQ(lookup.calls[1].domain, std::string(c.answers[0].domainSize, ' ')) << c.what;
        }
    }
}

TEST(ValidateAccount, PassesTheNamesThroughUnchanged) {
    test::ScriptedAccountLookup lookup;
    std::string domain;
    accounts::validateAccount(lookup, "", domain, "ws01");
    ASSERT_EQ(lookup.calls.size(), 1u);
    EXPECT_EQ(lookup.calls[0].accountName, "");
    EXPECT_EQ(lookup.calls[0].systemName, "ws01");
}

TEST(UnixSid, IsTheBinaryFormOfS_1_22) {
    EXPECT_EQ(accounts::unixSid(false, 1000),
              (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 22, 1, 0, 0, 0, 0xE8, 3, 0, 0}));
    EXPECT_EQ(accounts::unixSid(true, 0x01020304),
              (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 22, 2, 0, 0, 0, 4, 3, 2, 1}));
}

TEST(AnswerLookup, KeepsTheSizeProtocol) {
    const std::vector<std::uint8_t> sid = accounts::unixSid(false, 7);
    std::vector<std::uint8_t> buffer(32, 0xAA);
    // Too small: the sizes needed, the domain's with its NUL.
    auto r = accounts::answerLookup(sid, "WS01", buffer, 0, "", 0);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.sidSize, 16u);
    EXPECT_EQ(r.domainSize, 5u);
    // A size claimed larger than the buffer really given is refused, not written past.
    r = accounts::answerLookup(sid, "WS01", std::span<std::uint8_t>(buffer.data(), 4), 16, "     ",
                               5);
    EXPECT_FALSE(r.found);
    r = accounts::answerLookup(sid, "WS01", buffer, 16, "  ", 5);
    EXPECT_FALSE(r.found);
    // Fitting: the SID written, the domain NUL-terminated, its length without the NUL.
    r = accounts::answerLookup(sid, "WS01", buffer, 16, "       ", 7);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.sidSize, 16u);
    EXPECT_EQ(r.domainSize, 4u);
    EXPECT_EQ(r.domain, std::string("WS01\0  ", 7));
    EXPECT_TRUE(std::equal(sid.begin(), sid.end(), buffer.begin()));
    EXPECT_EQ(buffer[16], 0xAA);
}

TEST(DomainOf, IsThePartBeforeABackslashElseTheComputer) {
    EXPECT_EQ(accounts::domainOf("CORP\\jo", "ws01"), "CORP");
    EXPECT_EQ(accounts::domainOf("jo", "ws01"), "ws01");
    EXPECT_EQ(accounts::domainOf("\\jo", "ws01"), "");
}

TEST(NameServiceLookup, FindsUsersAndGroupsOfThisSystem) {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    accounts::NameServiceLookup lookup;
    std::string domain;
    // root is a user and a group everywhere; the lookup is found at its second call.
    EXPECT_TRUE(accounts::validateAccount(lookup, "root", domain, ""));
    EXPECT_EQ(domain, host);
    EXPECT_FALSE(accounts::validateAccount(lookup, "no such account ostrelle", domain, ""));
    EXPECT_EQ(domain, "");
    EXPECT_FALSE(accounts::validateAccount(lookup, std::string("root\0x", 6), domain, ""));
    EXPECT_FALSE(accounts::validateAccount(lookup, "root", domain, "ws01"));
}

}  // namespace

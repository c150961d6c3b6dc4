// The enumeration loop against scripted sources, and this computer's account source.
#include "accounts/user_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "accounts/window_logon.h"
#include "core/poll_waiter.h"
#include "tests/support/scripted_user_enum.h"

namespace {

using accounts::kErrorMoreData;
using accounts::kNerrSuccess;
using test::batch;

// Drives collectUsers with scripted batches in place of a real server, then tests the pieces that
// serve this computer's own accounts: the UID range, the UTF-16 conversion and the account source.
// In the loop tests each batch answers one call, and its status says whether another call follows.
// Most of them go through collect(), which records the names, the announcements, the calls and the
// yields, so that one run can be checked from all four sides.
constexpr std::uint32_t kAccessDenied = 5;

// Narrows each unit to one char, which is right for the ASCII names used here and not for others;
// a null pointer gives an empty string.
std::string utf8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

struct Outcome {
    std::vector<std::string> names;
    std::vector<std::string> announced;
    std::vector<std::pair<std::string, std::uint32_t>> calls;
    int yields = 0;
};

Outcome collect(std::deque<accounts::UserEnumBatch> batches, const std::string& typed = "") {
    test::ScriptedUserEnum source;
    source.batches = std::move(batches);
    Outcome run;
    run.names = {"stale", "entries"};
    core::PollWaiter waiter;
    const accounts::UserListHooks hooks{utf8,
                                        [&](const std::string& name) {
                                            run.announced.push_back(name);
                                            return true;
                                        },
                                        [&] {
                                            ++run.yields;
                                            return true;
                                        }};
    accounts::WindowLogon logon;
    EXPECT_TRUE(accounts::collectUsers(run.names, typed, source, waiter, logon, hooks));
    run.calls = source.calls;
    return run;
}

// A failure on the first call leaves a single empty name, and the entry delivered with it is
// ignored. A failure later keeps what was collected before it, here "a" and "b".
TEST(CollectUsers, AnnouncesAndCollectsEveryEntryInDeliveryOrder) {
    struct Case {
        const char* what;
        std::deque<accounts::UserEnumBatch> batches;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"three, one per call",
         {batch(kErrorMoreData, u"a"), batch(kErrorMoreData, u"b"), batch(kNerrSuccess, u"c")},
         {"a", "b", "c"}},
        {"exactly one", {batch(kNerrSuccess, u"only")}, {"only"}},
        {"last call reads nothing", {batch(kErrorMoreData, u"a"), batch(kNerrSuccess)}, {"a"}},
        {"failure first", {batch(kAccessDenied, u"ignored")}, {""}},
        {"failure later",
         {batch(kErrorMoreData, u"a"), batch(kErrorMoreData, u"b"), batch(kAccessDenied)},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        const Outcome run = collect(c.batches);
        EXPECT_EQ(run.names, c.names) << c.what;
        // The lone empty name marks a failed start and is not announced, so no announcement is
        // expected for it.
        const std::vector<std::string> announced =
            c.names == std::vector<std::string>{""} ? std::vector<std::string>{} : c.names;
        EXPECT_EQ(run.announced, announced) << c.what;
        // One yield per call, including the last and the failed ones.
        EXPECT_EQ(run.yields, static_cast<int>(run.calls.size())) << c.what;
    }
}

TEST(CollectUsers, PassesTheServerNameAndTheResumeHandleOfEachCall) {
    const Outcome run = collect({batch(kErrorMoreData, u"a"), batch(kNerrSuccess, u"b")}, " ws01");
    // The space typed in front is kept after the prefix. The first call starts at handle 0, and
    // the second passes on the 1 that came back with the first batch.
    const std::vector<std::pair<std::string, std::uint32_t>> calls{{"\\\\ ws01", 0},
                                                                   {"\\\\ ws01", 1}};
    EXPECT_EQ(run.calls, calls);
}

TEST(CollectUsers, ANullNameLeavesTheFirstPlaceToTheNextName) {
    test::ScriptedUserEnum source;
    accounts::UserEnumBatch nullName = batch(kErrorMoreData);
    nullName.entriesRead = 1;  // an entry whose name pointer is null
    source.batches = {nullName, batch(kErrorMoreData, u"x"), batch(kNerrSuccess, u"y")};
    std::vector<std::string> names;
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    accounts::collectUsers(names, "", source, waiter, logon,
                           {utf8, [](const std::string&) { return true; }, [] { return true; }});
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

TEST(CollectUsers, EndsWhenTheWindowGoesAway) {
    test::ScriptedUserEnum source;
    source.batches = {batch(kErrorMoreData, u"a"), batch(kErrorMoreData, u"b")};
    std::vector<std::string> names;
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    accounts::collectUsers(names, "", source, waiter, logon,
                           {utf8, [](const std::string&) { return true; }, [] { return false; }});
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(source.calls.size(), 1u);
}

// Values follow C notation: 0x3E8 is 1000 and 0100 is octal for 64. Comments, longer keywords such
// as SYS_UID_MIN and values that are negative or not wholly numeric leave the defaults of 1000 and
// 60000 in place. A first UID above the last one is passed on as it is.
TEST(UidRange, ReadsLoginDefsAsTheShadowToolsDo) {
    const std::pair<const char*, std::pair<unsigned long, unsigned long>> cases[] = {
        {"", {1000, 60000}},
        {"UID_MIN 500\nUID_MAX\t\t 2000\n", {500, 2000}},
        {"# UID_MIN 1\n#UID_MAX 2\nSYS_UID_MIN 100\n", {1000, 60000}},
        {"UID_MIN 0x3E8\nUID_MAX 0100\n", {1000, 64}},
        {"UID_MIN -5\nUID_MAX many\nUID_MIN 12x\n", {1000, 60000}},
    };
    for (const auto& [text, range] : cases) {
        const accounts::UidRange r = accounts::uidRangeFrom(text);
        EXPECT_EQ(r.first, range.first) << text;
        EXPECT_EQ(r.last, range.second) << text;
    }
}

TEST(Utf16FromUtf8, KeepsEveryCharacterAndReplacesBrokenBytes) {
    EXPECT_EQ(accounts::utf16FromUtf8("user1"), u"user1");
    EXPECT_EQ(accounts::utf16FromUtf8("J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80"),
              u"J\u00f6rg \u20ac \U0001F600");
    // The literal is split because "b" is a hex digit and would otherwise become part of the \xff
    // escape.
    EXPECT_EQ(accounts::utf16FromUtf8("a\xff"
                                      "b\xc3"),
              u"a\uFFFDb\uFFFD");
    // Each broken byte gets a replacement of its own: two for this pair, three for the surrogate
    // below.
    EXPECT_EQ(accounts::utf16FromUtf8("\xc0\xaf"), u"\uFFFD\uFFFD");            // overlong slash
    EXPECT_EQ(accounts::utf16FromUtf8("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate
}

TEST(PasswdUserEnum, HandsOutTheAccountsOfTheRangeOnePerCall) {
    char path[] = "/tmp/ostrelle-login-defs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path) << "UID_MIN 0\nUID_MAX 0\n";  // root alone: there on every system
    accounts::PasswdUserEnum source(path);
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    const accounts::UserEnumBatch first = source.enumUsers("", 0, waiter, logon);
    EXPECT_EQ(first.status, kNerrSuccess);
    EXPECT_EQ(first.entriesRead, 1u);
    EXPECT_EQ(first.firstName, u"root");
    EXPECT_EQ(first.resumeHandle, 1u);
    // The handle counts the accounts already handed out, so 1 is past the end of a list of one.
    // That is still a success, with no entry and a null name, and not an error.
    const accounts::UserEnumBatch past = source.enumUsers("", 1, waiter, logon);
    EXPECT_EQ(past.status, kNerrSuccess);
    EXPECT_EQ(past.entriesRead, 0u);
    EXPECT_EQ(past.namePointer(), nullptr);
    std::remove(path);
}

}  // namespace

// How an rtnetlink answer is read, from datagrams the test writes to a socket pair as the kernel
// would: to its end, cut short, or dumped from a table that changed meanwhile; and a route lookup
// left with no time.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/route_lookup.h"
#include "core/rtnetlink_linux.h"

namespace {

using namespace std::chrono_literals;
using core::rtnetlink::Answer;

constexpr unsigned kSequence = 1;

// One message, as the kernel writes it: a header, and a body of that many zero bytes.
struct Message {
    unsigned short type = RTM_NEWLINK;
    unsigned short flags = NLM_F_MULTI;
    unsigned sequence = kSequence;
    std::size_t body = sizeof(ifinfomsg);
};

std::vector<unsigned char> datagram(const Message& m) {
    std::vector<unsigned char> bytes(NLMSG_SPACE(m.body), 0);
    nlmsghdr header{};
    header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(m.body));
    header.nlmsg_type = m.type;
    header.nlmsg_flags = m.flags;
    header.nlmsg_seq = m.sequence;
    std::memcpy(bytes.data(), &header, sizeof header);
    if (m.type == NLMSG_ERROR) {
        nlmsgerr error{};
        error.error = -ENETUNREACH;
        std::memcpy(bytes.data() + NLMSG_HDRLEN, &error, sizeof error);
    }
    return bytes;
}

const Message kEntry{}, kDone{NLMSG_DONE, NLM_F_MULTI, kSequence, sizeof(int)};
const Message kInterrupted{RTM_NEWLINK, NLM_F_MULTI | NLM_F_DUMP_INTR};
const Message kError{NLMSG_ERROR, 0, kSequence, sizeof(nlmsgerr)};

TEST(RtnetlinkAnswer, WholeCutShortOrInterrupted) {
    const struct {
        const char* what;
        bool dumping;
        std::vector<Message> sent;
        Answer answer;
        int taken;
        int takeUpTo = 0;  // take wants no more after this many; 0: all
    } cases[] = {
        {"a dump to its end", true, {kEntry, kEntry, kDone}, Answer::Whole, 2},
        {"a dump of a table that changed",
         true,
         {kEntry, kInterrupted, kDone},
         Answer::Interrupted,
         2},
        {"a dump whose end says it changed",
         true,
         {kEntry, {NLMSG_DONE, NLM_F_MULTI | NLM_F_DUMP_INTR, kSequence, sizeof(int)}},
         Answer::Interrupted,
         1},
        {"a dump without its end by the deadline", true, {kEntry, kEntry}, Answer::CutShort, 2},
        {"a dump that fails", true, {kEntry, kError}, Answer::CutShort, 1},
        {"a datagram longer than can be read",
         true,
         {kEntry, {.body = 70000}},
         Answer::CutShort,
         1},
        {"nothing at all by the deadline", false, {}, Answer::CutShort, 0},
        {"a lookup's answer",
         false,
         {{RTM_NEWROUTE, 0, kSequence, sizeof(rtmsg)}},
         Answer::Whole,
         1},
        {"a lookup's error is its answer", false, {kError}, Answer::Whole, 0},
        {"another request's messages are passed over",
         true,
         {{.sequence = 7}, kEntry, kDone},
         Answer::Whole,
         1},
        {"a dump that take ends", true, {kEntry, kEntry, kEntry}, Answer::Whole, 2, 2},
    };
    for (const auto& c : cases) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        for (const Message& m : c.sent) {
            const auto bytes = datagram(m);
            ASSERT_EQ(::send(pair[1], bytes.data(), bytes.size(), 0),
                      static_cast<ssize_t>(bytes.size()))
                << c.what;
        }
        int taken = 0;
        const Answer answer =
            core::rtnetlink::readAnswer(pair[0], kSequence, c.dumping, core::Clock::now() + 100ms,
                                        [&](const nlmsghdr&) { return ++taken != c.takeUpTo; });
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(taken, c.taken) << c.what;
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

// A lookup left with no time has no answer, which is not the answer "no route".
TEST(InternetRoutes, ALookupLeftWithNoTimeIsUnanswered) {
    const core::InternetRoutes late = core::lookUpInternetRoutes(core::Clock::now());
    EXPECT_FALSE(late.answered);
    EXPECT_FALSE(late.ipv4 || late.ipv6);
    EXPECT_TRUE(core::lookUpInternetRoutes(core::Clock::now() + 500ms).answered);
}

}  // namespace

// Module1's lookup and the warning of a failed socket release.
#include "trace/module1.h"

#include <gtest/gtest.h>

#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_socket_library.h"
#include "tests/support/fake_waiter.h"
#include "tests/support/message_recorder.h"

namespace {

// The fake knows only the name with its leading space, so trimming would make the first lookup
// miss. The second lookup shows that an unknown name comes back as empty text.
TEST(Module1, ResolveHostTextPassesTheTextUntrimmed) {
    test::Log log;
    test::FakeHostResolver resolver(log);
    resolver.hosts = {{" example.test", "192.0.2.9"}};
    test::FakeWaiter waiter;
    EXPECT_EQ(trace::Module1::ResolveHostText(resolver, " example.test", waiter).text, "192.0.2.9");
    EXPECT_EQ(trace::Module1::ResolveHostText(resolver, "example.test", waiter).text, "");
    // The log quotes what reached the resolver, so a changed space shows up here.
    EXPECT_EQ(log, (test::Log{"resolve ' example.test'", "resolve 'example.test'"}));
}

TEST(Module1, StopSocketsWarnsOnlyWhenTheReleaseFails) {
    test::Log log;
    test::FakeSocketLibrary sockets(log);
    test::MessageRecorder messages;
    // A successful release must leave the recorder empty; the same recorder is used again below,
    // so the single message counted there can only come from the failed release.
    trace::Module1::StopSockets(sockets, messages);
    EXPECT_TRUE(messages.messages.empty());

    sockets.releaseOk = false;
    trace::Module1::StopSockets(sockets, messages);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Windows Sockets error occurred during Cleanup.");
    EXPECT_EQ(messages.messages[0].title, "");  // no title of its own: the program's
    EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);
}

}  // namespace

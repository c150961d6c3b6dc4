// The helper's client and the named-computer sources against a stand-in helper script.
#include "accounts/netapi_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <fstream>
#include <sstream>

#include "accounts/named_sources.h"
#include "accounts/user_list.h"
#include "core/poll_waiter.h"
#include "tests/support/message_recorder.h"
#include "tests/support/scripted_credentials_prompt.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"

namespace {

struct NetapiClientTest : testing::Test {
    void SetUp() override {
        char path[] = "/tmp/ostrelle-fake-netapi-XXXXXX";
        const int fd = ::mkstemp(path);
        ::close(fd);
        log = path;
        ::setenv("FAKE_NETAPI_LOG", path, 1);
    }
    void TearDown() override {
        ::unsetenv("FAKE_NETAPI_LOG");
        ::unlink(log.c_str());
    }
    accounts::NetapiReply run(const std::string& computer,
                              netapi::Operation operation = netapi::Operation::Users) {
        return client.run(operation, computer, waiter);
    }
    std::string logText() const {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string log;
    test::ScriptedCredentialsPrompt prompt;
    test::MessageRecorder problems;
    core::PollWaiter waiter;
    accounts::NetapiClient client{
        {FAKE_NETAPI}, prompt, problems, {std::chrono::milliseconds(500)}};
};

TEST_F(NetapiClientTest, ARefusalAsksOnceAndTheCredentialsGoOnlyToTheHelpersInput) {
    prompt.answers.push_back(std::make_pair(std::string("jo"), std::string("right")));
    const accounts::NetapiReply reply = run("logon");
    EXPECT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.users, (std::vector<std::string>{"anna", "b\\ert"}));
    EXPECT_EQ(prompt.askedFor, std::vector<std::string>{"logon"});
    // Two runs, neither with the password among its arguments or in its environment.
    EXPECT_EQ(logText(), "args: users logon\n0\nargs: users logon\n0\n");
}

TEST_F(NetapiClientTest, AWrongPasswordOrCancelFailsAfterOneQuestion) {
    prompt.answers.push_back(std::make_pair(std::string("jo"), std::string("wrong")));
    accounts::NetapiReply reply = run("logon");
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(reply.status, 1003u);
    reply = run("logon");  // the script has no answer left: Cancel
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(prompt.askedFor.size(), 2u);
}

TEST_F(NetapiClientTest, NoServerHangingHelperAndBrokenSetUpFailWithoutAsking) {
    EXPECT_FALSE(run("away").answered);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run("hang").answered);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(prompt.askedFor.empty());
    EXPECT_TRUE(problems.messages.empty());

    EXPECT_FALSE(run("broken").answered);
    ASSERT_EQ(problems.messages.size(), 1u);
    EXPECT_EQ(problems.messages[0].text, "Samba's client library needs /etc/samba/smb.conf");

    accounts::NetapiClient missing({"/nonexistent/ostrelle-netapi"}, prompt, problems);
    EXPECT_FALSE(missing.run(netapi::Operation::Time, "ws01", waiter).answered);
    ASSERT_EQ(problems.messages.size(), 2u);
    EXPECT_NE(problems.messages[1].text.find("could not be started"), std::string::npos);
}

TEST_F(NetapiClientTest, NamedTimeComesFromTheHelperAndBlankFromThisComputer) {
    test::ScriptedTimeOfDay local;
    accounts::NamedTimeOfDay source(local, client);
    const auto tod = source.remoteTimeOfDay("\\\\clock", waiter);
    ASSERT_TRUE(tod);
    EXPECT_EQ(tod->tod_hours, 3u);
    EXPECT_EQ(tod->tod_mins, 10u);
    EXPECT_EQ(tod->tod_timezone, 300);
    EXPECT_EQ(logText(), "args: time clock\n0\n");
    EXPECT_EQ(source.remoteTimeOfDay("\\\\away", waiter), std::nullopt);
    source.remoteTimeOfDay("", waiter);
    EXPECT_EQ(local.serverNames, std::vector<std::string>{""});
}

TEST_F(NetapiClientTest, NamedUsersAreHandedOutOnePerCallAndALateFailureComesLast) {
    test::ScriptedUserEnum local;
    accounts::NamedUserEnum source(local, client);
    auto collect = [&](const std::string& typed) {
        std::vector<std::string> names;
        accounts::collectUsers(
            names, typed, source, waiter,
            {[](const char16_t* p) { return QString::fromUtf16(p).toStdString(); },
             [](const std::string&) {}, [] { return true; }});
        return names;
    };
    prompt.answers.push_back(std::make_pair(std::string("jo"), std::string("right")));
    EXPECT_EQ(collect("logon"), (std::vector<std::string>{"anna", "b\\ert"}));
    EXPECT_EQ(collect("late"), std::vector<std::string>{"anna"});
    EXPECT_EQ(collect("away"), std::vector<std::string>{""});
    EXPECT_TRUE(local.calls.empty());
}

}  // namespace

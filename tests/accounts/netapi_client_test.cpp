// The helper's client and the named-computer sources against a stand-in helper script.
#include "accounts/netapi_client.h"

#include <gtest/gtest.h>

#include <QString>
#include <chrono>

#include "accounts/named_sources.h"
#include "accounts/user_list.h"
#include "core/poll_waiter.h"
#include "tests/accounts/stand_in_helper.h"
#include "tests/support/memory_mapping.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"

namespace {

struct NetapiClientTest : testing::Test {
    // Runs the operation, and keeps what the window would tell once the round is done.
    accounts::NetapiReply run(const std::string& computer,
                              netapi::Operation operation = netapi::Operation::Users) {
        accounts::NetapiReply reply = helper.client.run(operation, computer, waiter, logon);
        for (std::string& problem : logon.takeProblems()) told.push_back(std::move(problem));
        return reply;
    }
    void answer(const char* password) {
        prompt.answers.push_back(std::make_pair(std::string("jo"), std::string(password)));
    }
    std::string logText() const { return helper.log.text(); }

    std::vector<std::string> told;
    test::StandInHelper helper{std::chrono::milliseconds(500)};
    test::ScriptedCredentialsPrompt& prompt = helper.prompt;
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
    accounts::NetapiClient& client = helper.client;
};

TEST_F(NetapiClientTest, ARefusalAsksOnceAndTheCredentialsGoOnlyToTheHelpersInput) {
    answer("right");
    const accounts::NetapiReply reply = run("logon");
    EXPECT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, 0u);
    // The second name is b\ert with a single backslash; it has to come through the helper's output
    // unchanged.
    EXPECT_EQ(reply.users, (std::vector<std::string>{"anna", "b\\ert"}));
    EXPECT_EQ(prompt.askedFor, std::vector<std::string>{"logon"});
    // Two runs, neither with the password among its arguments or in its environment.
    EXPECT_EQ(logText(), "args: users logon\n0\nargs: users logon\n0\n");
}

TEST_F(NetapiClientTest, AWrongPasswordFailsAfterOneQuestionAndIsToldACancelIsNot) {
    answer("wrong");
    accounts::NetapiReply reply = run("logon");
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(reply.status, 1003u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"logon\" refused the logon as \"jo\""), std::string::npos) << told[0];
    logon.newRound();
    reply = run("logon");  // the script has no answer left: Cancel
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(prompt.askedFor.size(), 2u);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(NetapiClientTest, CredentialsThatWorkedServeTheWindowsLaterRequestsToThatComputer) {
    answer("right");
    EXPECT_TRUE(run("logon").answered);
    // A new round does not drop credentials that worked; only forget does, as the end of this test
    // shows.
    logon.newRound();
    EXPECT_TRUE(run("logon", netapi::Operation::Time).answered);
    EXPECT_EQ(prompt.askedFor.size(), 1u);
    // The kept ones went straight to the second request: one run each, after the first refusal.
    EXPECT_EQ(logText(), "args: users logon\n0\nargs: users logon\n0\nargs: time logon\n0\n");

    // Once forgotten (the name changed, the window closed) they are asked for again.
    logon.forget();
    // The first answer is used up, so the question after forget needs one of its own.
    answer("right");
    EXPECT_TRUE(run("logon").answered);
    EXPECT_EQ(prompt.askedFor.size(), 2u);
}

// What the window keeps: credentials given for one computer go to it alone; kept ones that it
// then refuses, and a wrong password, are not kept; forgetting wipes the password itself.
TEST_F(NetapiClientTest, KeptCredentialsServeTheirComputerAloneAndOnlyWhileTheyWork) {
    logon.keep("elsewhere", accounts::Credentials("jo", "right"));
    EXPECT_FALSE(run("logon").answered);  // asked, and cancelled
    EXPECT_EQ(prompt.askedFor, std::vector<std::string>{"logon"});

    logon.newRound();
    logon.keep("logon", accounts::Credentials("jo", "changed since"));
    EXPECT_FALSE(run("logon").answered);
    EXPECT_EQ(logon.credentialsFor("logon"), nullptr);

    logon.newRound();
    answer("wrong");
    EXPECT_FALSE(run("logon").answered);
    EXPECT_EQ(logon.credentialsFor("logon"), nullptr);
    EXPECT_EQ(prompt.askedFor.size(), 3u);
}

TEST(WindowLogon, ForgetWipesThePasswordNotOnlyTheName) {
    accounts::WindowLogon logon;
    logon.keep("logon", accounts::Credentials("jo", "right"));
    const char* page = logon.credentialsFor("logon")->password.c_str();
    const std::size_t capacity = logon.credentialsFor("logon")->password.capacity();
    logon.forget();
    // The page is given back; while it is still mapped, it holds nothing.
    if (!test::mappingFlags(page).empty()) {
        EXPECT_EQ(std::string_view(page, capacity).find_first_not_of('\0'), std::string_view::npos);
    }
    EXPECT_EQ(logon.credentialsFor(""), nullptr);
}

TEST_F(NetapiClientTest, OneRoundAsksAndTellsOnce) {
    prompt.answers.push_back(std::nullopt);
    EXPECT_FALSE(run("logon").answered);
    EXPECT_FALSE(run("logon").answered);
    EXPECT_FALSE(run("broken").answered);
    EXPECT_FALSE(run("broken").answered);
    EXPECT_EQ(prompt.askedFor.size(), 1u);
    EXPECT_EQ(told.size(), 1u);
    logon.newRound();
    EXPECT_FALSE(run("logon").answered);
    EXPECT_FALSE(run("broken").answered);
    EXPECT_EQ(prompt.askedFor.size(), 2u);
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(NetapiClientTest, CredentialsThatCannotBeSentAreRefusedWithTheReason) {
    for (const std::string& password : {std::string("pass\nword"), std::string("pass\0word", 9)}) {
        prompt.answers.push_back(std::make_pair(std::string("jo"), password));
        logon.newRound();
        EXPECT_FALSE(run("logon").answered);
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].rfind("The password holds a line break", 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("The password holds a NUL character", 0), 0u) << told[1];
    // Only the first, anonymous, run of each reached the helper.
    EXPECT_EQ(logText(), "args: users logon\n0\nargs: users logon\n0\n");
}

TEST_F(NetapiClientTest, EachWayOfGivingNothingIsToldWithTheComputersNameAndAsksNothing) {
    using netapi::Operation;
    const struct {
        const char* computer;
        Operation operation;
        const char* says;  // a phrase of the one problem told
    } cases[] = {
        {"noname", Operation::Users, "No computer named \"noname\" could be found"},
        {"nodns", Operation::Time, "DNS servers did not answer in time"},
        {"closed", Operation::Users, "\"closed\" refuses connections on port 445"},
        {"silent", Operation::Time, "Nothing answers on port 445 of \"silent\""},
        {"notsmb", Operation::Users, "does not answer as a Windows or Samba computer does"},
        {"noservice", Operation::Time, "\"noservice\" does not offer its time of day"},
        {"noservice", Operation::Users, "does not offer the list of its user accounts"},
        {"late", Operation::Users, "\"late\" stopped sending its accounts after 1 account"},
        {"notime", Operation::Time, "\"notime\" answered without a time of day"},
        {"hang", Operation::Users, "\"hang\" did not answer within 0.5 s."},
        // An end whose status cannot be read is a failure too, and no reason to ask.
        {"garbled", Operation::Users, "without a readable answer from \"garbled\""},
        {"crash", Operation::Time, "without a readable answer from \"crash\""},
        {"broken", Operation::Users, "Samba's client library needs /etc/samba/smb.conf"},
    };
    for (const auto& c : cases) {
        told.clear();
        logon.newRound();
        const auto start = std::chrono::steady_clock::now();
        run(c.computer, c.operation);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.computer;
        ASSERT_EQ(told.size(), 1u) << c.computer;
        EXPECT_NE(told[0].find(c.says), std::string::npos) << told[0];
    }
    EXPECT_TRUE(prompt.askedFor.empty());

    // The server name prefix alone names no computer: no helper runs, and nothing is wrong.
    told.clear();
    EXPECT_FALSE(run("").answered);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(logText().find("args: users \n"), std::string::npos);

    accounts::NetapiClient missing({"/nonexistent/ostrelle-netapi"}, prompt);
    EXPECT_FALSE(missing.run(netapi::Operation::Time, "ws01", waiter, logon).answered);
    const std::vector<std::string> unstarted = logon.takeProblems();
    ASSERT_EQ(unstarted.size(), 1u);
    EXPECT_NE(unstarted[0].find("could not be started"), std::string::npos);
}

TEST_F(NetapiClientTest, ALineTooLongToReadIsToldAndWhatCameBeforeItKept) {
    const accounts::NetapiReply reply = run("long");
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(reply.users, std::vector<std::string>{"anna"});
    EXPECT_EQ(told, std::vector<std::string>{
                        "The answer of long held a line over 4096 bytes, too long to "
                        "read; what came before it is kept."});
}

TEST_F(NetapiClientTest, NamedTimeComesFromTheHelperAndBlankFromThisComputer) {
    test::ScriptedTimeOfDay local;
    accounts::NamedTimeOfDay source(local, client);
    const auto tod = source.remoteTimeOfDay("\\\\clock", waiter, logon);
    ASSERT_TRUE(tod);
    EXPECT_EQ(tod->tod_hours, 3u);
    EXPECT_EQ(tod->tod_mins, 10u);
    EXPECT_EQ(tod->tod_timezone, 300);
    EXPECT_EQ(logText(), "args: time clock\n0\n");
    EXPECT_EQ(source.remoteTimeOfDay("\\\\closed", waiter, logon), std::nullopt);
    source.remoteTimeOfDay("", waiter, logon);
    EXPECT_EQ(local.serverNames, std::vector<std::string>{""});
}

TEST_F(NetapiClientTest, NamedUsersAreHandedOutOnePerCallAndALateFailureComesLast) {
    test::ScriptedUserEnum local;
    accounts::NamedUserEnum source(local, client);
    auto collect = [&](const std::string& typed) {
        std::vector<std::string> names;
        logon.newRound();
        accounts::collectUsers(
            names, typed, source, waiter, logon,
            {[](const char16_t* p) { return QString::fromUtf16(p).toStdString(); },
             [](const std::string&) { return true; }, [] { return true; }});
        return names;
    };
    answer("right");
    EXPECT_EQ(collect("logon"), (std::vector<std::string>{"anna", "b\\ert"}));
    EXPECT_EQ(collect("late"), std::vector<std::string>{"anna"});
    EXPECT_EQ(collect("long"), std::vector<std::string>{"anna"});
    EXPECT_EQ(collect("closed"), std::vector<std::string>{""});
    EXPECT_EQ(collect("\\\\"), std::vector<std::string>{""});
    EXPECT_TRUE(local.calls.empty());
}

}  // namespace

// The named-computer tools against a real smbd in a network namespace of the test's own.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "accounts/frm_remote_time.h"
#include "accounts/frm_show_all_logged_in.h"
#include "accounts/general_date.h"
#include "accounts/named_sources.h"
#include "tests/accounts/samba_server.h"
#include "tests/accounts/window_test_support.h"
#include "tests/net/process.h"
#include "tests/support/scripted_credentials_prompt.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"

namespace {

// East of Greenwich by five and a half hours: the service reports -330.
constexpr const char* kServerZone = "<+0530>-5:30";
// The same offset as in kServerZone, 5 * 60 + 30, but with the opposite sign: a TZ string counts
// hours west of Greenwich as positive. The two must be changed together.
constexpr int kServerOffsetMinutes = 330;

// Kept outside the fixture template, because static members would exist once for each window type.
// Both test suites use these two, one after the other.
std::string reason;
test::SambaServer* server = nullptr;

// The process id keeps the accounts of parallel runs apart: process 4711 gets "ostu4711x1" for k =
// 1.
std::string userName(int k) {
    return "ostu" + std::to_string(testnet::processId()) + "x" + std::to_string(k);
}

template <class Window>
struct NamedComputerTest : test::AccountWindowTest<Window> {
    // Runs once per suite, not per test, so the tests of a suite share one server and have to
    // leave it as they found it.
    static void SetUpTestSuite() {
        reason = test::SambaServer::unavailableReason();
        if (!reason.empty() || server) return;
        server = new test::SambaServer(kServerZone);
        // User k gets the password "Secret" and k, which is what the tests give to logOnAs.
        for (int k = 1; k <= 3; ++k) server->addUser(userName(k), "Secret" + std::to_string(k));
    }
    static void TearDownTestSuite() {
        // Where no server could be started the pointer is null, and delete does nothing. Resetting
        // it lets the next suite start its own.
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The skip returns from SetUp at once, and the test body, which relies on server, does not
        // run.
        if (!reason.empty()) GTEST_SKIP() << reason;
        test::AccountWindowTest<Window>::SetUp();
    }
    accounts::NetapiClient client(accounts::NetapiTimings timings = {}) {
        std::vector<std::string> argv = server->execPrefix();
        argv.push_back(OSTRELLE_NETAPI_PATH);
        return accounts::NetapiClient(argv, prompt, problems, timings);
    }
    // Only queues the answer, so it has to be called before the press that will ask for it.
    void logOnAs(int k, const std::string& password) {
        prompt.answers.push_back(std::make_pair(userName(k), password));
    }

    test::ScriptedCredentialsPrompt prompt;
    test::MessageRecorder problems;
    test::ScriptedTimeOfDay localTime;
    test::ScriptedUserEnum localUsers;
};

using NamedTimeTest = NamedComputerTest<frmRemoteTime>;
using NamedUsersTest = NamedComputerTest<frmShowAllLoggedIn>;

// The server's local time now, and a second either side.
std::vector<QString> serverTimeTexts() {
    std::vector<QString> texts;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // The press came a little before this reading, so the second may have changed since; the
    // neighbouring seconds allow for that.
    for (const long long delta : {-1LL, 0LL, 1LL, 2LL}) {
        // Shifts UTC to the server's wall clock: 330 * 60 is 19800 seconds, so midnight UTC
        // becomes 05:30:00.
        const long long t = now + delta + kServerOffsetMinutes * 60LL;
        const auto value = accounts::midnightPlus(1970, 1, 1, t);
        texts.push_back(accounts::generalDateText(*value));
    }
    return texts;
}

TEST_F(NamedTimeTest, TheTimeIsTheServersClockInItsZoneAfterOneLogOn) {
    accounts::NetapiClient netapi = client();
    accounts::NamedTimeOfDay source(localTime, netapi);
    open(source);
    logOnAs(1, "Secret1");
    window->txtSystem->setText("127.0.0.1");
    window->cmdGet_Click();
    const std::vector<QString> expected = serverTimeTexts();
    EXPECT_NE(std::find(expected.begin(), expected.end(), window->txtTime->text()), expected.end())
        << window->txtTime->text().toStdString();
    // Anonymous callers are refused by this server: the window asked once, for the name typed.
    EXPECT_EQ(prompt.askedFor, std::vector<std::string>{"127.0.0.1"});
    // The time of a named computer must not be taken from this computer's source.
    EXPECT_TRUE(localTime.serverNames.empty());
    EXPECT_TRUE(problems.messages.empty());
}

TEST_F(NamedTimeTest, AServerThatNeverAnswersFailsAtTheTimeLimit) {
    accounts::NetapiClient netapi = client({std::chrono::milliseconds(3000)});
    accounts::NamedTimeOfDay source(localTime, netapi);
    open(source);
    window->txtSystem->setText("127.0.0.1");
    // An old text in the box shows that a failure empties it instead of leaving it.
    window->txtTime->setText("stale");
    server->freeze(true);
    const auto start = std::chrono::steady_clock::now();
    window->cmdGet_Click();
    const auto took = std::chrono::steady_clock::now() - start;
    // Thawed before any check, as later tests of the suite use the same server.
    server->freeze(false);
    EXPECT_EQ(window->txtTime->text(), "");
    // The lower bound shows that the request really waited for its 3000 ms limit and did not fail
    // for another reason; the upper one leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
    EXPECT_TRUE(prompt.askedFor.empty());
}

TEST_F(NamedTimeTest, NoServerAtTheAddressFailsAtOnceWithoutAsking) {
    accounts::NetapiClient netapi = client();
    accounts::NamedTimeOfDay source(localTime, netapi);
    open(source);
    window->txtSystem->setText("\\\\127.0.0.2");
    const auto start = std::chrono::steady_clock::now();
    window->cmdGet_Click();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(window->txtTime->text(), "");
    EXPECT_TRUE(prompt.askedFor.empty());
}

TEST_F(NamedUsersTest, TheListIsTheServersSambaUsers) {
    accounts::NetapiClient netapi = client();
    accounts::NamedUserEnum source(localUsers, netapi);
    open(source);
    logOnAs(2, "Secret2");
    window->txtServerName->setText("127.0.0.1");
    window->cmdGetUsers_Click();
    std::vector<std::string> announced, listed;
    for (const auto& m : messages.messages) announced.push_back(m.text);
    for (int i = 0; i < window->lstUsers->count(); ++i)
        listed.push_back(window->lstUsers->item(i)->text().toStdString());
    // Compared before announced is sorted, so the window's lines must also be in the order of its
    // messages.
    EXPECT_EQ(listed, announced);
    std::vector<std::string> expected = server->pdbeditUsers();
    std::sort(expected.begin(), expected.end());
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, expected);
    // The three accounts of SetUpTestSuite. Without this check two empty lists would pass as
    // equal.
    EXPECT_EQ(expected.size(), 3u);
}

TEST_F(NamedUsersTest, AWrongPasswordOrCancelAsksOnceAndListsOneEmptyLine) {
    accounts::NetapiClient netapi = client();
    accounts::NamedUserEnum source(localUsers, netapi);
    open(source);
    window->txtServerName->setText("127.0.0.1");
    logOnAs(3, "wrong");
    window->cmdGetUsers_Click();
    // An empty optional stands for Cancel.
    prompt.answers.push_back(std::nullopt);
    window->cmdGetUsers_Click();
    EXPECT_EQ(prompt.askedFor.size(), 2u);  // once per press
    EXPECT_TRUE(messages.messages.empty());
    // The list is not cleared between presses, so each failed one adds its single empty line.
    EXPECT_EQ(window->lstUsers->count(), 2);
    EXPECT_EQ(window->lstUsers->item(0)->text(), "");
    EXPECT_EQ(window->lstUsers->item(1)->text(), "");
}

}  // namespace

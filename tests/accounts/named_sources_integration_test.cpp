// The named-computer tools against a real smbd in a network namespace of the test's own.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <memory>

#include "accounts/frm_remote_time.h"
#include "accounts/frm_show_all_logged_in.h"
#include "accounts/general_date.h"
#include "accounts/named_sources.h"
#include "tests/accounts/samba_server.h"
#include "tests/accounts/window_test_support.h"
#include "tests/net/process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scripted_credentials_prompt.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"
#include "ui/message_box.h"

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
    static void SetUpTestSuite() {
        reason = test::SambaServer::unavailableReason();
        if (!reason.empty() || server) return;
        server = new test::SambaServer(kServerZone);
        for (int k = 1; k <= 3; ++k) server->addUser(userName(k), "Secret" + std::to_string(k));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!reason.empty()) GTEST_SKIP() << reason;
        test::AccountWindowTest<Window>::SetUp();
    }
    accounts::NetapiClient client(accounts::NetapiTimings timings = {}) {
        std::vector<std::string> argv = server->execPrefix();
        argv.push_back(OSTRELLE_NETAPI_PATH);
        return accounts::NetapiClient(argv, prompt, timings);
    }
    void logOnAs(int k, const std::string& password) {
        prompt.answers.push_back(std::make_pair(userName(k), password));
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : this->messages.messages) texts.push_back(m.text);
        return texts;
    }

    test::ScriptedCredentialsPrompt prompt;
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
    EXPECT_TRUE(localTime.serverNames.empty());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(NamedTimeTest, AServerThatNeverAnswersFailsAtTheTimeLimit) {
    accounts::NetapiClient netapi = client({std::chrono::milliseconds(3000)});
    accounts::NamedTimeOfDay source(localTime, netapi);
    open(source);
    window->txtSystem->setText("127.0.0.1");
    window->txtTime->setText("stale");
    server->freeze(true);
    const auto start = std::chrono::steady_clock::now();
    window->cmdGet_Click();
    const auto took = std::chrono::steady_clock::now() - start;
    server->freeze(false);
    EXPECT_EQ(window->txtTime->text(), "");
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
    EXPECT_TRUE(prompt.askedFor.empty());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"\"127.0.0.1\" did not answer within 3 s."});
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
    // The server listens on 127.0.0.1 alone.
    const std::vector<std::string> shown = boxTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\"127.0.0.2\" refuses connections on port 445", 0), 0u) << shown[0];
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
    prompt.answers.push_back(std::nullopt);
    window->cmdGetUsers_Click();
    EXPECT_EQ(prompt.askedFor.size(), 2u);  // once per press
    // The refusal is told; the user's own Cancel is not.
    const std::vector<std::string> shown = boxTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\"127.0.0.1\" refused the logon as \"" + userName(3) + "\"", 0), 0u)
        << shown[0];
    EXPECT_EQ(window->lstUsers->count(), 2);
    EXPECT_EQ(window->lstUsers->item(0)->text(), "");
    EXPECT_EQ(window->lstUsers->item(1)->text(), "");
}

// smbd without the services that tell the time and list the accounts: the user logs on, and the
// windows say what the computer does not offer.
struct ServerWithoutServicesTest : testing::Test {
    void SetUp() override {
        if (const std::string why = test::SambaServer::unavailableReason(); !why.empty())
            GTEST_SKIP() << why;
        test::qtApp();
        ui::setMessageSink(&messages);
        server =
            std::make_unique<test::SambaServer>(kServerZone, test::SambaServer::Services::None);
        server->addUser(userName(1), "Secret1");
    }
    void TearDown() override { ui::setMessageSink(nullptr); }
    accounts::NetapiClient client() {
        std::vector<std::string> argv = server->execPrefix();
        argv.push_back(OSTRELLE_NETAPI_PATH);
        return accounts::NetapiClient(argv, prompt);
    }

    std::unique_ptr<test::SambaServer> server;
    test::ScriptedCredentialsPrompt prompt;
    test::MessageRecorder messages;
};

TEST_F(ServerWithoutServicesTest, TheWindowsSayWhatTheComputerDoesNotOffer) {
    accounts::NetapiClient netapi = client();
    test::ScriptedTimeOfDay localTime;
    test::ScriptedUserEnum localUsers;
    accounts::NamedTimeOfDay time(localTime, netapi);
    accounts::NamedUserEnum users(localUsers, netapi);
    frmRemoteTime timeWindow(time);
    frmShowAllLoggedIn usersWindow(users);
    for (int k = 0; k < 2; ++k) prompt.answers.push_back(std::make_pair(userName(1), "Secret1"));
    timeWindow.txtSystem->setText("127.0.0.1");
    timeWindow.cmdGet_Click();
    usersWindow.txtServerName->setText("127.0.0.1");
    usersWindow.cmdGetUsers_Click();
    EXPECT_EQ(timeWindow.txtTime->text(), "");
    ASSERT_EQ(usersWindow.lstUsers->count(), 1);
    EXPECT_EQ(usersWindow.lstUsers->item(0)->text(), "");
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text,
              "\"127.0.0.1\" does not offer its time of day to other computers.");
    EXPECT_EQ(messages.messages[1].text,
              "\"127.0.0.1\" does not offer the list of its user accounts to other computers.");
}

}  // namespace

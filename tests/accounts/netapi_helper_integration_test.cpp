// The named-computer helper against what a hostile or broken network and machine put in its way:
// names that do not resolve, a port 445 that refuses or never answers, listeners there that do
// not speak SMB, a DNS server that never answers, a Samba configuration that is no regular
// file, each told in a box after the window's empty outcome; and what the helper does with the
// password it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "accounts/frm_remote_time.h"
#include "accounts/frm_show_all_logged_in.h"
#include "accounts/named_sources.h"
#include "accounts/netapi_client.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "core/poll_waiter.h"
#include "tests/accounts/hostile_peers.h"
#include "tests/net/netns.h"
#include "tests/net/process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scripted_credentials_prompt.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"
#include "ui/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;
using test::HostilePeer;

// A namespace of the test's own with a Samba client configuration and a resolver file of its
// own: `ip netns exec` puts /etc/netns/<name>/ over /etc for the helper. The windows ask through
// the helper there, as the user would.
struct HelperInNamespaceTest : testing::Test {
    void SetUp() override {
        if (!testnet::runningAsRoot()) GTEST_SKIP() << "needs root for a network namespace";
        test::qtApp();
        netns = std::make_unique<testnet::Netns>();
        etc = "/etc/netns/" + netns->name();
        std::filesystem::create_directories(etc + "/samba");
        std::ofstream(smbConf()) << "[global]\nworkgroup = OSTTEST\n";
        std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\n";
        // The user's answer is ready, should anything ask for it.
        prompt.answers.push_back(std::make_pair("intruder-check", "never-to-be-sent"));
        ui::setMessageSink(&boxes);
    }
    void TearDown() override {
        ui::setMessageSink(nullptr);
        if (!etc.empty()) std::filesystem::remove_all(etc);
    }
    std::string smbConf() const { return etc + "/samba/smb.conf"; }

    // Presses Get or Get Users for the computer and returns the texts of the boxes shown. The
    // window shows its empty outcome before any box comes.
    std::vector<std::string> press(netapi::Operation operation, const std::string& computer,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        accounts::NetapiClient client({"ip", "netns", "exec", netns->name(), OSTRELLE_NETAPI_PATH},
                                      prompt, {limit});
        boxes.messages.clear();
        if (operation == netapi::Operation::Time) {
            accounts::NamedTimeOfDay source(localTime, client);
            frmRemoteTime window(source);
            window.txtSystem->setText(QString::fromStdString(computer));
            window.txtTime->setText("stale");
            boxes.during = [&](const std::string&) { EXPECT_EQ(window.txtTime->text(), ""); };
            window.cmdGet_Click();
        } else {
            accounts::NamedUserEnum source(localUsers, client);
            frmShowAllLoggedIn window(source);
            window.txtServerName->setText(QString::fromStdString(computer));
            boxes.during = [&](const std::string&) {
                ASSERT_EQ(window.lstUsers->count(), 1);
                EXPECT_EQ(window.lstUsers->item(0)->text(), "");
            };
            window.cmdGetUsers_Click();
        }
        boxes.during = nullptr;
        std::vector<std::string> texts;
        for (const auto& box : boxes.messages) {
            EXPECT_EQ(box.icon, core::MessageIcon::Warning) << box.text;
            texts.push_back(box.text);
        }
        return texts;
    }
    // The one box a press showed says this.
    static void expectOneBoxSaying(const std::vector<std::string>& shown, const std::string& says,
                                   const std::string& what) {
        ASSERT_EQ(shown.size(), 1u) << what;
        EXPECT_NE(shown[0].find(says), std::string::npos) << what << ": " << shown[0];
    }

    std::unique_ptr<testnet::Netns> netns;
    std::string etc;
    test::ScriptedCredentialsPrompt prompt;
    test::MessageRecorder boxes;
    test::ScriptedTimeOfDay localTime;
    test::ScriptedUserEnum localUsers;
};

TEST_F(HelperInNamespaceTest, AComputerThatCannotBeReachedIsNamedWithTheReason) {
    // Names from the hosts file alone: a name not in it is unknown at once.
    std::ofstream(etc + "/nsswitch.conf") << "hosts: files\n";
    std::ofstream(etc + "/hosts") << "127.0.0.1 localhost\n::1 localhost\n";
    // Frames to a neighbour that is not there: the link's far end takes none of them.
    netns->ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"});
    netns->ip({"addr", "add", "198.51.100.1/24", "dev", "v0"});
    netns->ip({"addr", "add", "2001:db8:5::1/64", "dev", "v0", "nodad"});
    netns->ip({"link", "set", "v0", "up"});
    netns->ip({"link", "set", "v1", "up"});
    for (const char* silent : {"198.51.100.2", "2001:db8:5::2"})
        netns->ip({"neigh", "add", silent, "lladdr", "02:00:00:00:00:02", "dev", "v0", "nud",
                   "permanent"});
    const struct {
        const char* computer;
        netapi::Operation operation;
        const char* says;
    } cases[] = {
        {"nowhere.invalid", netapi::Operation::Time,
         "No computer named \"nowhere.invalid\" could be found"},
        {"127.0.0.9", netapi::Operation::Users, "\"127.0.0.9\" refuses connections on port 445"},
        {"::1", netapi::Operation::Time, "\"::1\" refuses connections on port 445"},
        {"198.51.100.2", netapi::Operation::Users, "Nothing answers on port 445 of"},
        {"2001:db8:5::2", netapi::Operation::Time, "Nothing answers on port 445 of"},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
        expectOneBoxSaying(press(c.operation, c.computer), c.says, c.computer);
        // Three seconds for a connection that nothing answers.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.computer;
    }
    EXPECT_TRUE(prompt.askedFor.empty());
}

TEST_F(HelperInNamespaceTest, APortThatDoesNotSpeakSmbAsksForNothingAndIsNamed) {
    const struct {
        HostilePeer::Kind kind;
        const char* address;
    } peers[] = {{HostilePeer::Kind::Garbage, "127.0.0.2"},
                 {HostilePeer::Kind::Close, "127.0.0.3"},
                 {HostilePeer::Kind::Reset, "127.0.0.4"},
                 {HostilePeer::Kind::Silent, "127.0.0.5"}};
    for (const auto& p : peers) {
        HostilePeer peer(netns->name(), p.address, 445, p.kind);
        const auto start = Clock::now();
        const std::vector<std::string> shown = press(netapi::Operation::Users, p.address);
        // The client library gives up on a silent peer after its own 20 s.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(25)) << p.address;
        expectOneBoxSaying(shown,
                           "\"" + std::string(p.address) +
                               "\" takes connections on port 445, but does not answer as a "
                               "Windows or Samba computer does",
                           p.address);
        EXPECT_TRUE(prompt.askedFor.empty()) << p.address;
        EXPECT_EQ(peer.received().find("intruder"), std::string::npos) << p.address;
    }
}

TEST_F(HelperInNamespaceTest, ANameWhoseDnsServerNeverAnswersFailsWithinTheLookupBound) {
    HostilePeer dns(netns->name(), "127.0.0.1", 53, HostilePeer::Kind::SilentDns);
    // Every search domain is tried in turn, each as long as the resolver waits.
    std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch one.test two.test\n";
    const auto start = Clock::now();
    const std::vector<std::string> shown = press(netapi::Operation::Users, "nowhere");
    const auto took = Clock::now() - start;
    expectOneBoxSaying(shown,
                       "No address could be found for \"nowhere\": this computer's DNS servers "
                       "did not answer in time",
                       "nowhere");
    EXPECT_FALSE(dns.received().empty());  // it did ask
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_TRUE(prompt.askedFor.empty());
}

TEST_F(HelperInNamespaceTest, ASambaConfigurationThatIsNoSaneFileIsNeverRead) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* says;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
         "to be a regular file"},
        {"the zero device",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "to be a regular file"},
        {"2 MiB",
         [](const std::string& path) {
             std::ofstream(path).close();
             std::filesystem::resize_file(path, 2 << 20);
         },
         "over 1 MiB"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(smbConf());
        c.make(smbConf());
        const auto start = Clock::now();
        expectOneBoxSaying(press(netapi::Operation::Users, "127.0.0.1", std::chrono::seconds(5)),
                           c.says, c.what);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.what;
    }
}

// The helper itself, started as the client starts it, its standard input open and unwritten.
struct HelperProcessTest : testing::Test {
    std::vector<std::string> helper(std::vector<std::string> args) {
        args.insert(args.begin(), OSTRELLE_NETAPI_PATH);
        return args;
    }
};

TEST_F(HelperProcessTest, IsNotDumpableSoNoCoreDumpOrPeerHoldsThePassword) {
    // The files under /proc/<pid> of a process that may not be dumped are owned by root,
    // whoever runs it: seen from root, the helper has to run as another user to tell.
    std::vector<std::string> argv = helper({"users", "ws01"});
    if (testnet::runningAsRoot())
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    core::HelperProcess process;
    std::string why;
    ASSERT_TRUE(process.start(argv, why)) << why;
    const std::string proc = "/proc/" + std::to_string(process.pid());
    bool started = false, undumpable = false;
    for (const auto until = Clock::now() + std::chrono::seconds(3);
         Clock::now() < until && !undumpable;) {
        started = started || std::filesystem::read_symlink(proc + "/exe") ==
                                 std::filesystem::path(OSTRELLE_NETAPI_PATH);
        struct stat info {};
        undumpable = started && ::stat((proc + "/environ").c_str(), &info) == 0 && info.st_uid == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(undumpable);
}

TEST_F(HelperProcessTest, RefusesAPasswordThatANulWouldCutShort) {
    core::HelperProcess process;
    std::string why;
    ASSERT_TRUE(process.start(helper({"users", "ws01"}), why)) << why;
    ASSERT_TRUE(process.writeLine("jo"));
    ASSERT_TRUE(process.writeLine(std::string_view("pass\0word", 9)));
    core::PollWaiter waiter;
    core::LineChannel channel(process, waiter);
    std::string line;
    ASSERT_EQ(channel.readLine(line, Clock::now() + std::chrono::seconds(5)),
              core::LineStatus::Line);
    EXPECT_EQ(line.rfind("error The password holds a NUL character", 0), 0u) << line;
}

}  // namespace

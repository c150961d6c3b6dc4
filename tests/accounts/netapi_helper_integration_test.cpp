// The named-computer helper against what a hostile or broken network and machine put in its way:
// listeners on port 445 that do not speak SMB, a DNS server that never answers, a Samba
// configuration that is no regular file; and what it does with the password it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "accounts/netapi_client.h"
#include "accounts/window_logon.h"
#include "core/helper_process_linux.h"
#include "core/line_channel.h"
#include "core/poll_waiter.h"
#include "tests/accounts/hostile_peers.h"
#include "tests/net/netns.h"
#include "tests/net/process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/scripted_credentials_prompt.h"

namespace {

using Clock = std::chrono::steady_clock;
using test::HostilePeer;

// A namespace of the test's own with a Samba client configuration and a resolver file of its
// own: `ip netns exec` puts /etc/netns/<name>/ over /etc for the helper.
struct HelperInNamespaceTest : testing::Test {
    void SetUp() override {
        if (!testnet::runningAsRoot()) GTEST_SKIP() << "needs root for a network namespace";
        netns = std::make_unique<testnet::Netns>();
        etc = "/etc/netns/" + netns->name();
        std::filesystem::create_directories(etc + "/samba");
        std::ofstream(smbConf()) << "[global]\nworkgroup = OSTTEST\n";
        std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\n";
        // The user's answer is ready, should anything ask for it.
        prompt.answers.push_back(std::make_pair("intruder-check", "never-to-be-sent"));
    }
    void TearDown() override {
        if (!etc.empty()) std::filesystem::remove_all(etc);
    }
    std::string smbConf() const { return etc + "/samba/smb.conf"; }
    accounts::NetapiReply run(const std::string& computer,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        accounts::NetapiClient client({"ip", "netns", "exec", netns->name(), OSTRELLE_NETAPI_PATH},
                                      prompt, problems, {limit});
        logon.newRound();
        return client.run(netapi::Operation::Users, computer, waiter, logon);
    }

    std::unique_ptr<testnet::Netns> netns;
    std::string etc;
    test::ScriptedCredentialsPrompt prompt;
    test::MessageRecorder problems;
    core::PollWaiter waiter;
    accounts::WindowLogon logon;
};

TEST_F(HelperInNamespaceTest, APortThatDoesNotSpeakSmbAsksForNothingAndGetsNothing) {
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
        const accounts::NetapiReply reply = run(p.address);
        // The client library gives up on a silent peer after its own 20 s.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(25)) << p.address;
        EXPECT_NE(reply.status, 0u) << p.address;
        EXPECT_TRUE(prompt.askedFor.empty()) << p.address;
        EXPECT_EQ(peer.received().find("intruder"), std::string::npos) << p.address;
    }
    EXPECT_TRUE(problems.messages.empty());
}

TEST_F(HelperInNamespaceTest, ANameWhoseDnsServerNeverAnswersFailsWithinTheLookupBound) {
    HostilePeer dns(netns->name(), "127.0.0.1", 53, HostilePeer::Kind::SilentDns);
    // Every search domain is tried in turn, each as long as the resolver waits.
    std::ofstream(etc + "/resolv.conf") << "nameserver 127.0.0.1\nsearch one.test two.test\n";
    const auto start = Clock::now();
    const accounts::NetapiReply reply = run("nowhere");
    const auto took = Clock::now() - start;
    EXPECT_FALSE(reply.answered);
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
        problems.messages.clear();
        const auto start = Clock::now();
        EXPECT_FALSE(run("127.0.0.1", std::chrono::seconds(5)).answered) << c.what;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.what;
        ASSERT_EQ(problems.messages.size(), 1u) << c.what;
        EXPECT_NE(problems.messages[0].text.find(c.says), std::string::npos)
            << problems.messages[0].text;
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

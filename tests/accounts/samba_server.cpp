// smbd in the foreground, its children and samba-dcerpcd ended by their PIDs.
#include "tests/accounts/samba_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/net/process.h"

// Runs a private smbd for tests, in a network namespace with its own configuration, state
// directory and password database. The constructor returns once port 445 accepts connections;
// accounts can then be added, and clients reach the server by putting execPrefix before their
// command. Freezing suspends the server's processes without closing their connections, so that it
// stops answering. Teardown is shared by the destructor and the constructor's failure paths, and
// it undoes processes, system accounts, namespace and directories in that order.
extern char** environ;

namespace test {

namespace {

constexpr const char* kSmbd = "/usr/sbin/smbd";
constexpr const char* kPdbedit = "/usr/bin/pdbedit";

int readPid(const std::string& path) {
    std::ifstream in(path);
    // A missing or empty file leaves -1, which is nobody's parent and which the callers do not
    // signal.
    int pid = -1;
    in >> pid;
    return pid;
}

// The processes whose parent is pid, from /proc.
std::vector<int> childrenOf(int pid) {
    std::vector<int> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = ::readdir(proc)) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const int child = std::atoi(entry->d_name);
        if (child <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself hold spaces or a parenthesis, so
        // the search is for the last one. From "812 (a) b) S 640" the rest is "S 640", giving
        // parent 640. A process that ended meanwhile leaves an empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        fields >> state >> parent;
        if (parent == pid) children.push_back(child);
    }
    ::closedir(proc);
    return children;
}

// Ends pid, first politely; reaps it when it is our child.
void endProcess(int pid) {
    // Signal 0 only tests whether the process exists. Zero and negative numbers must not get
    // through, because kill would take them as process groups or as every process.
    if (pid <= 0 || ::kill(pid, 0) != 0) return;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        // This succeeds only for our own child. For other processes waitpid fails, and the state
        // in /proc has to tell.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::string state;
        // Reads three words into one variable and keeps the third: "812 (smbd) S" leaves "S". It
        // stays empty once the process is gone, and "Z" means it has ended but its parent has not
        // reaped it.
        std::ifstream("/proc/" + std::to_string(pid) + "/stat") >> state >> state >> state;
        if (state.empty() || state == "Z") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

// Tries up to 20 times, 100 ms apart, and returns the last status. A lasting failure thus costs
// about two seconds on top of the command's own time.
int runAccountCommand(const std::vector<std::string>& argv) {
    int status = -1;
    for (int attempt = 0; attempt < 20 && status != 0; ++attempt) {
        status = testnet::runCommand(argv);
        if (status != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return status;
}

std::string SambaServer::unavailableReason() {
    if (!testnet::runningAsRoot()) return "needs root for a network namespace and Samba users";
    if (::access(kSmbd, X_OK) != 0) return "smbd is not installed (Debian package samba)";
    // ip netns exec can only mount the test's samba directory over one that exists.
    if (::access("/etc/samba", F_OK) != 0) return "/etc/samba is missing (Debian samba-common)";
    return {};
}

// A constructor that throws gets no destructor call, so the failures after the directory is made
// call stop themselves. The namespace is named after the process ID, so a process can have only
// one server at a time.
SambaServer::SambaServer(const std::string& timeZone, Services services)
    : namespace_("ostsmb" + std::to_string(testnet::processId())) {
    // mkdtemp writes the final name over the X's, which takes a writable array.
    char dir[] = "/tmp/ostrelle-smb-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    // Removes a leftover namespace of the same name; usually there is none, and the failure is
    // ignored.
    testnet::runCommand({"ip", "netns", "del", namespace_});
    if (testnet::runCommand({"ip", "netns", "add", namespace_}) != 0 ||
        testnet::runCommand({"ip", "-n", namespace_, "link", "set", "lo", "up"}) != 0) {
        stop();
        throw std::runtime_error("cannot make the network namespace " + namespace_);
    }
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
        ::mkdir((dir_ + "/" + sub).c_str(), 0700);
    std::ofstream(dir_ + "/smb.conf")
        << "[global]\n"
        << "workgroup = OSTTEST\n"
        << "netbios name = OSTSRV\n"
        << "server role = standalone server\n"
        << "interfaces = lo\n"
        << "bind interfaces only = yes\n"
        << "smb ports = 445\n"
        << "disable netbios = yes\n"
        << "restrict anonymous = 2\n"
        << "load printers = no\n"
        << "printcap name = /dev/null\n"
        << "disable spoolss = yes\n"
        // The RPC services run in samba-dcerpcd, which smbd otherwise starts on demand.
        << "rpc start on demand helpers = " << (services == Services::None ? "no" : "yes") << "\n"
        << "private dir = " << dir_ << "/private\n"
        << "lock directory = " << dir_ << "/lock\n"
        << "state directory = " << dir_ << "/state\n"
        << "cache directory = " << dir_ << "/cache\n"
        << "pid directory = " << dir_ << "/pid\n"
        << "ncalrpc dir = " << dir_ << "/ncalrpc\n"
        << "log file = " << dir_ << "/log/%m.log\n"
        << "passdb backend = tdbsam:" << dir_ << "/private/passdb.tdb\n";
    // ip netns exec puts /etc/netns/<namespace>/samba over /etc/samba for the helper, so the
    // client library reads a configuration of ours, not the machine's.
    clientConfigDir_ = "/etc/netns/" + namespace_;
    ::mkdir("/etc/netns", 0755);
    ::mkdir(clientConfigDir_.c_str(), 0755);
    ::mkdir((clientConfigDir_ + "/samba").c_str(), 0755);
    std::ofstream(clientConfigDir_ + "/samba/smb.conf") << "[global]\nworkgroup = OSTTEST\n";

    const std::vector<std::string> argv{"ip",
                                        "netns",
                                        "exec",
                                        namespace_,
                                        "env",
                                        "TZ=" + timeZone,
                                        kSmbd,
                                        "--foreground",
                                        "--no-process-group",
                                        "--configfile=" + dir_ + "/smb.conf"};
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/smbd.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added, so standard error joins the output file only
    // because that was opened first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A group of its own: smbd ends its helpers with a signal to its whole process group.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    // Reports only whether ip could be started. If smbd then fails to run, the wait below notices
    // that the process has ended.
    const int rc = ::posix_spawnp(&pid, "ip", &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        stop();
        throw std::runtime_error("cannot start smbd");
    }
    smbd_ = pid;  // ip netns exec becomes smbd itself
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The probe has to run inside the namespace, whose loopback is separate from the machine's.
    while (testnet::runCommand({"ip", "netns", "exec", namespace_, "bash", "-c",
                                "exec 3<>/dev/tcp/127.0.0.1/445"}) != 0) {
        // waitpid returns 0 while the process still runs; anything else means it is gone, and
        // waiting out the ten seconds would be pointless.
        if (std::chrono::steady_clock::now() > until || ::waitpid(smbd_, nullptr, WNOHANG) != 0) {
            stop();
            throw std::runtime_error("smbd did not come up; see " + dir_ + "/smbd.out");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SambaServer::~SambaServer() { stop(); }

void SambaServer::addUser(const std::string& name, const std::string& password) {
    if (runAccountCommand({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", name}) != 0)
        throw std::runtime_error("useradd " + name + " failed");
    // Noted before pdbedit runs, so that the system account is removed even if setting the Samba
    // password fails.
    users_.push_back(name);
    testnet::LineProcess pdbedit(
        {kPdbedit, "--configfile=" + dir_ + "/smb.conf", "-a", "-t", "-u", name});
    // With -t pdbedit reads the password from standard input, and then a second time to confirm
    // it.
    pdbedit.writeLine(password);
    pdbedit.writeLine(password);
    pdbedit.closeInput();
    if (pdbedit.waitExit(std::chrono::seconds(10)) != 0)
        throw std::runtime_error("pdbedit -a " + name + " failed");
}

std::vector<std::string> SambaServer::pdbeditUsers() const {
    std::string out;
    testnet::runCommand({kPdbedit, "--configfile=" + dir_ + "/smb.conf", "-L"}, &out);
    std::vector<std::string> names;
    std::istringstream lines(out);
    std::string line;
    // Each account is listed as its name, a colon and further fields; lines without a colon are
    // not accounts.
    while (std::getline(lines, line))
        if (const auto colon = line.find(':'); colon != std::string::npos)
            names.push_back(line.substr(0, colon));
    return names;
}

std::vector<std::string> SambaServer::execPrefix() const {
    return {"ip", "netns", "exec", namespace_};
}

void SambaServer::freeze(bool frozen) {
    std::vector<int> pids{smbd_, readPid(dir_ + "/pid/samba-dcerpcd.pid")};
    // Loops over a copy, because adding to the vector being walked would invalidate the loop's
    // iterators. Only direct children are added.
    for (const int pid : std::vector<int>(pids))
        for (const int child : childrenOf(pid)) pids.push_back(child);
    for (const int pid : pids)
        if (pid > 0) ::kill(pid, frozen ? SIGSTOP : SIGCONT);
}

// May be called again: the PID and the user list are cleared, and the remaining commands merely
// fail or find nothing.
void SambaServer::stop() {
    if (smbd_ > 0) {
        // A stopped process does not act on SIGTERM until it is continued, so a frozen server
        // would last until the SIGKILL.
        freeze(false);
        // smbd starts samba-dcerpcd on demand and leaves it running: its PID is in its file.
        const int dcerpcd = readPid(dir_ + "/pid/samba-dcerpcd.pid");
        // Listed before smbd ends, since its orphans get another parent and could no longer be
        // found this way.
        const std::vector<int> helpers = childrenOf(smbd_);
        endProcess(smbd_);
        for (const int helper : helpers) endProcess(helper);
        if (dcerpcd > 0) {
            for (const int worker : childrenOf(dcerpcd)) endProcess(worker);
            endProcess(dcerpcd);
        }
        smbd_ = -1;
    }
    // Comes after the processes have ended, as userdel refuses a user who still has some running.
    for (const std::string& user : users_) runAccountCommand({"userdel", user});
    users_.clear();
    testnet::runCommand({"ip", "netns", "del", namespace_});
    if (!clientConfigDir_.empty()) testnet::runCommand({"rm", "-rf", clientConfigDir_});
    if (!dir_.empty()) testnet::runCommand({"rm", "-rf", dir_});
}

}  // namespace test

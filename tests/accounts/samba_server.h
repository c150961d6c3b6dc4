// A real smbd for the tests, in a network namespace of its own with a throwaway configuration,
// private directories and Samba users; everything it started or made goes with the object.
#pragma once

#include <string>
#include <vector>

namespace test {

// Runs useradd or userdel, retried while a parallel test holds the lock on the account files.
int runAccountCommand(const std::vector<std::string>& argv);

class SambaServer {
  public:
    // Empty when a server can be run here; otherwise one line saying why not, for GTEST_SKIP.
    static std::string unavailableReason();

    // Starts smbd with the time zone given (a TZ value); throws std::runtime_error on failure.
    // Without services it serves SMB alone: none of the RPC services that tell the time and
    // list the accounts.
    enum class Services { Offered, None };
    explicit SambaServer(const std::string& timeZone, Services services = Services::Offered);
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;
    ~SambaServer();

    // Adds a Unix account and a Samba user of that name with the password.
    void addUser(const std::string& name, const std::string& password);
    const std::vector<std::string>& users() const { return users_; }
    // The Samba users as pdbedit -L lists them.
    std::vector<std::string> pdbeditUsers() const;

    // The helper command line prefix that runs it inside the server's namespace, where the
    // server is 127.0.0.1.
    std::vector<std::string> execPrefix() const;
    // Stops or resumes the server's processes (a server that takes connections but never answers).
    void freeze(bool frozen);

  private:
    void stop();

    std::string namespace_;
    std::string dir_;
    std::string clientConfigDir_;  // /etc/netns/<namespace>: the client library's configuration
    int smbd_ = -1;
    std::vector<std::string> users_;
};

}  // namespace test

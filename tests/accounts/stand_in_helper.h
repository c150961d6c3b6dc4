// The stand-in for the named-computer helper (tests/accounts/fake_netapi.sh) with its log, a
// scripted credentials prompt and the client that runs it: the stand-in refuses "logon" and
// "slowlogon" until it is given the password "right".
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "accounts/netapi_client.h"
#include "tests/support/scripted_credentials_prompt.h"

namespace test {

// A file of the test's own, named to the stand-in through FAKE_NETAPI_LOG for the object's life.
class FakeNetapiLog {
  public:
    FakeNetapiLog() {
        char path[] = "/tmp/ostrelle-fake-netapi-XXXXXX";
        ::close(::mkstemp(path));
        path_ = path;
        ::setenv("FAKE_NETAPI_LOG", path, 1);
    }
    ~FakeNetapiLog() {
        ::unsetenv("FAKE_NETAPI_LOG");
        ::unlink(path_.c_str());
    }
    FakeNetapiLog(const FakeNetapiLog&) = delete;
    FakeNetapiLog& operator=(const FakeNetapiLog&) = delete;

    // One "args: ..." line per run, then how many environment variables held the password.
    std::string text() const {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    long runs() const {
        const std::string all = text();
        long count = 0;
        for (auto at = all.find("args: "); at != std::string::npos; at = all.find("args: ", at + 1))
            ++count;
        return count;
    }

  private:
    std::string path_;
};

struct StandInHelper {
    explicit StandInHelper(std::chrono::milliseconds limit = std::chrono::seconds(3))
        : client({FAKE_NETAPI}, prompt, {limit}) {}
    void giveRightPassword() { prompt.answers.push_back(std::make_pair("jo", "right")); }

    FakeNetapiLog log;
    ScriptedCredentialsPrompt prompt;
    accounts::NetapiClient client;
};

}  // namespace test

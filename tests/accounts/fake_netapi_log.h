// The stand-in helper's log (tests/accounts/fake_netapi.sh): a file of the test's own, named to
// the helper through FAKE_NETAPI_LOG for the object's life.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test {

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

  private:
    std::string path_;
};

}  // namespace test

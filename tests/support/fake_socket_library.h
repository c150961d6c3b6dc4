// Test double of the socket library: start and release answer as told, are counted, and are
// written to a call log when given one.
#pragma once

#include "core/socket_library.h"
#include "tests/support/call_log.h"

namespace test {

class FakeSocketLibrary final : public core::SocketLibrary {
  public:
    FakeSocketLibrary() = default;
    explicit FakeSocketLibrary(Log& log) : log_(&log) {}

    bool startOk = true;
    bool releaseOk = true;
    int starts = 0;  // successful ones, each owed one release
    int releases = 0;

    bool start() override {
        note("sockets start");
        if (startOk) ++starts;
        return startOk;
    }
    bool release() override {
        note("sockets release");
        ++releases;
        return releaseOk;
    }

  private:
    void note(const char* call) {
        if (log_) log_->push_back(call);
    }
    Log* log_ = nullptr;
};

}  // namespace test

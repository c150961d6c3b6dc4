// A time-of-day source for tests: one record for every call, and the server names asked for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "accounts/time_of_day.h"

namespace test {

class ScriptedTimeOfDay final : public accounts::TimeOfDaySource {
  public:
    std::optional<accounts::TimeOfDayInfo> record;
    std::vector<std::string> serverNames;
    std::function<void()> during;  // runs inside each call, as if the call were waiting

    std::optional<accounts::TimeOfDayInfo> remoteTimeOfDay(const std::string& serverName,
                                                           core::FdWaiter&,
                                                           accounts::WindowLogon&) override {
        serverNames.push_back(serverName);
        if (during) during();
        return record;
    }
};

}  // namespace test

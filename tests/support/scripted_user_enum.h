// A user enumeration for tests: hands out its batches in order, then failures.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/user_enum.h"

namespace test {

// A batch of one named entry (or none, when name is empty) with the given status.
inline accounts::UserEnumBatch batch(std::uint32_t status, const std::u16string& name = u"") {
    accounts::UserEnumBatch b;
    b.status = status;
    if (!name.empty()) {
        b.entriesRead = 1;
        b.firstName = name;
    }
    return b;
}

class ScriptedUserEnum final : public accounts::UserEnumSource {
  public:
    static constexpr std::uint32_t kExhausted = 2221;  // what a call past the script returns

    std::deque<accounts::UserEnumBatch> batches;
    std::vector<std::pair<std::string, std::uint32_t>> calls;  // server name, resume handle
    std::function<void()> during;                              // runs inside each call

    accounts::UserEnumBatch enumUsers(const std::string& serverName, std::uint32_t resumeHandle,
                                      core::FdWaiter&, accounts::WindowLogon&) override {
        calls.emplace_back(serverName, resumeHandle);
        if (during) during();
        if (batches.empty()) return batch(kExhausted);
        accounts::UserEnumBatch next = batches.front();
        batches.pop_front();
        next.resumeHandle = resumeHandle + next.entriesRead;
        return next;
    }
};

}  // namespace test

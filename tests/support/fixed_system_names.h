// System names for tests: writes fixed bytes into the buffer, NUL and what follows included.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "accounts/system_names.h"

namespace test {

class FixedSystemNames final : public accounts::SystemNames {
  public:
    // What each call writes at the start of the buffer; nothing leaves the buffer untouched.
    std::optional<std::string> user = std::string("user1\0left over", 15);
    std::optional<std::string> computer = std::string("WS01\0", 5);

    void userName(std::span<char> buffer) override { write(user, buffer); }
    void computerName(std::span<char> buffer) override { write(computer, buffer); }

  private:
    static void write(const std::optional<std::string>& bytes, std::span<char> buffer) {
        if (bytes && bytes->size() <= buffer.size())
            std::copy(bytes->begin(), bytes->end(), buffer.begin());
    }
};

}  // namespace test

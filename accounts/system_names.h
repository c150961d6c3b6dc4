// The logged-on user's name and the computer's name, as the system writes them into a buffer.
#pragma once

#include <span>
#include <string>

namespace accounts {

class SystemNames {
  public:
    virtual ~SystemNames() = default;
    // Each writes its name into the buffer NUL-terminated, or leaves it as it was when it
    // cannot (no name, or one that does not fit).
    virtual void userName(std::span<char> buffer) = 0;
    virtual void computerName(std::span<char> buffer) = 0;
};

// getpwuid(geteuid()) and gethostname.
class PosixSystemNames final : public SystemNames {
  public:
    void userName(std::span<char> buffer) override;
    void computerName(std::span<char> buffer) override;
};

}  // namespace accounts

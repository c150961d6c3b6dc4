// Start and release of the socket library around each network use.
#pragma once

namespace core {

class SocketLibrary {
  public:
    virtual ~SocketLibrary() = default;
    // True when the library has started.
    virtual bool start() = 0;
    // True when the release succeeded.
    virtual bool release() = 0;
};

// Linux needs no start: start always succeeds and release reports success.
class NullSocketLibrary final : public SocketLibrary {
  public:
    bool start() override { return true; }
    bool release() override { return true; }
};

}  // namespace core

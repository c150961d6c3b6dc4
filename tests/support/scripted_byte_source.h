// Test double of a byte stream: scripted chunks, an empty chunk meaning "nothing there yet";
// after the last one, end of file, or, when endless, one byte a millisecond for ever.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <utility>

#include "core/line_channel.h"

namespace test {

class ScriptedByteSource final : public core::ByteSource {
  public:
    explicit ScriptedByteSource(std::deque<std::string> chunks, bool endless = false)
        : chunks_(std::move(chunks)), endless_(endless) {}
    int readFd() const override { return -1; }
    long readSome(char* buffer, std::size_t size) override {
        if (chunks_.empty()) {
            if (!endless_) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            buffer[0] = 'x';
            return 1;
        }
        std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        if (chunk.empty()) return kWouldBlock;
        const std::size_t n = std::min(size, chunk.size());
        chunk.copy(buffer, n);
        if (n < chunk.size()) chunks_.push_front(chunk.substr(n));
        return static_cast<long>(n);
    }

  private:
    std::deque<std::string> chunks_;
    bool endless_;
};

}  // namespace test
